#pragma once

#include "core/pricing.h"

#include <QFrame>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// The sale screen's right-hand panel: the cart table, its two line actions and the totals.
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
};
