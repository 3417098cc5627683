#pragma once

// Small building blocks shared by the parts of the sale screen.

#include <QString>

class QFrame;
class QLabel;
class QWidget;

// A caption label in the sale screen's caption style.
QLabel *make_caption(const QString &text, QWidget *parent = nullptr);

// A horizontal divider line.
QFrame *make_divider(QWidget *parent = nullptr);
