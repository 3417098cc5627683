/*
 * Declares a dialog whose whole content is built in its constructor.
 */
#pragma once

#include <QDialog>

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
