#pragma once

#include "core/pricing.h"

#include <QFrame>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// The sale screen's right-hand panel: the cart table, its two line actions, the totals, and
// the drawer's Cash In and Cash Out while a shift is open, and No Sale.
class CartPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit CartPanel(QWidget *parent = nullptr);

    // Shows the lines, one row per line in cart order, setting only the cells whose text changed
    // and measuring only what they affect; keeps the current row where it can.
    void show_lines(const std::vector<CartLine> &lines, const QString &currency_symbol);
    void show_totals(const CartTotals &totals, std::size_t item_types, int64_t next_invoice);

    // The current row of the cart table, or -1.
    int current_row() const;

    QTableWidget *table() const { return table_; }
    QPushButton *edit_qty_button() const { return edit_qty_; }
    QPushButton *remove_button() const { return remove_; }
    QLabel *total_value() const { return total_; }
    QLabel *discount_value() const { return discount_; }
    QLabel *sub_total_value() const { return sub_total_; }
    QLabel *tax_value() const { return tax_; }
    QLabel *total_payable_value() const { return total_payable_; }
    QLabel *item_types_label() const { return item_types_; }
    QLabel *next_invoice_label() const { return next_invoice_; }
    // "Cash In" and "Cash Out", on show only while the cashier's shift is open.
    QPushButton *cash_in_button() const { return cash_in_; }
    QPushButton *cash_out_button() const { return cash_out_; }
    QPushButton *no_sale_button() const { return no_sale_; }
    // Cash In and Cash Out while a shift is open; No Sale while the drawer opens through the
    // receipt printer.
    void show_drawer_actions(bool shift_open, bool drawer_on_printer);

private:
    QLabel *add_totals_line(const QString &caption);

    QTableWidget *table_;
    QPushButton *edit_qty_;
    QPushButton *remove_;
    QLabel *total_ = nullptr;
    QLabel *discount_ = nullptr;
    QLabel *sub_total_ = nullptr;
    QLabel *tax_ = nullptr;
    QLabel *total_payable_ = nullptr;
    QLabel *item_types_ = nullptr;
    QLabel *next_invoice_ = nullptr;
    QPushButton *cash_in_ = nullptr;
    QPushButton *cash_out_ = nullptr;
    QPushButton *no_sale_ = nullptr;
};
