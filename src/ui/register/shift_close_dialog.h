#pragma once

#include <QDialog>
#include <QString>

class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;

// "Close Shift": the shift's figures so far, as the Z report lays them out, and the cash the
// cashier counted in the drawer. Accepted means the shift is to be closed with counted_cash().
class ShiftCloseDialog final : public QDialog
{
    Q_OBJECT
public:
    ShiftCloseDialog(QWidget *parent, const QString &figures_text);

    double counted_cash() const;

    QPlainTextEdit *figures_view() const { return figures_; }
    QDoubleSpinBox *counted_input() const { return counted_; }
    QPushButton *close_shift_button() const { return close_shift_; }
    QPushButton *cancel_button() const { return cancel_; }

private:
    QPlainTextEdit *figures_;
    QDoubleSpinBox *counted_;
    QPushButton *close_shift_;
    QPushButton *cancel_;
};
