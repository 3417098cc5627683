#pragma once

#include <QFrame>

class QDateEdit;
class QLineEdit;
class QPushButton;

// The sale screen's top bar: menu and theme buttons, store name and address, search, date,
// barcode field, "Held Sales", the X report and the shift button. The sale screen connects its widgets.
class SaleTopBar final : public QFrame
{
    Q_OBJECT
public:
    explicit SaleTopBar(QWidget *parent = nullptr);

    // Shows the button that switches away from the stored mode.
    void show_theme(const QString &stored_mode);

    QPushButton *menu_button() const { return menu_; }
    QPushButton *theme_button() const { return theme_; }
    QLineEdit *search_input() const { return search_; }
    QDateEdit *date_input() const { return date_; }
    QLineEdit *barcode_input() const { return barcode_; }
    QPushButton *held_sales_button() const { return held_sales_; }
    // "Open Shift" or "Close Shift", as the cashier's shift stands.
    QPushButton *shift_button() const { return shift_; }
    // "Shift Report (X)", on show only while the cashier's shift is open.
    QPushButton *x_report_button() const { return x_report_; }
    void show_shift(bool open);

private:
    QPushButton *menu_;
    QPushButton *theme_;
    QLineEdit *search_;
    QDateEdit *date_;
    QLineEdit *barcode_;
    QPushButton *held_sales_;
    QPushButton *x_report_;
    QPushButton *shift_;
};
