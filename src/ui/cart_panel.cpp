/*
 * Lays out the cart side of a sale: a read-only table of lines, two buttons under it, then the
 * totals, the payable amount and two small notes. The caller pushes data in: show_lines refills
 * the table and show_totals the figures, and neither calls the other, so a changed cart needs
 * both. The sums come ready-made from CartLine and CartTotals; here they are only formatted. Row
 * numbers follow the vector last given to show_lines, which is what makes current_row usable as an
 * index into it.
 */
#include "ui/cart_panel.h"

#include "core/formatting.h"
#include "ui/sale_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CartPanel::CartPanel(QWidget *parent)
    : QFrame(parent), table_(new QTableWidget(0, 4, this)),
      edit_qty_(new QPushButton(u"Edit Qty"_s, this)), remove_(new QPushButton(u"Remove"_s, this))
{
    setObjectName(u"saleTotalsPanel"_s);
    setMinimumWidth(310);
    setMaximumWidth(400);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // Passing the panel to the constructor installs this as its layout. add_totals_line fetches it
    // back through layout(), so it must exist before the first totals line is added.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    layout->addWidget(make_caption(u"Cart"_s, this));

    table_->setHorizontalHeaderLabels({u"Item"_s, u"Qty"_s, u"Unit"_s, u"Total"_s});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Qty, Unit and Total take the width of their contents and Item gets the rest; with no
    // horizontal scroll bar, long names wrap instead.
    for (int c = 1; c < 4; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(true);
    table_->verticalHeader()->hide();
    layout->addWidget(table_, 2);

    auto *actions = new QHBoxLayout;
    remove_->setStyleSheet(u"background-color: #ef4444;"_s);
    actions->addWidget(edit_qty_);
    actions->addWidget(remove_);
    layout->addLayout(actions);

    layout->addWidget(make_divider(this));
    // The order of these calls is the order on screen, since each one appends to the panel's
    // layout. The value labels stay blank until show_totals runs.
    total_ = add_totals_line(u"Total"_s);
    discount_ = add_totals_line(u"Discount"_s);
    sub_total_ = add_totals_line(u"Sub Total"_s);
    tax_ = add_totals_line(u"Tax"_s);
    layout->addWidget(make_divider(this));

    auto *payable_row = new QHBoxLayout;
    auto *payable_caption = new QLabel(u"Total Payable"_s, this);
    set_headline_style(payable_caption, u"font-size: 12pt; font-weight: 700; color: %1;"_s);
    total_payable_ = new QLabel(this);
    total_payable_->setObjectName(u"totalPayableValue"_s);
    payable_row->addWidget(payable_caption);
    payable_row->addStretch(1);
    payable_row->addWidget(total_payable_);
    layout->addLayout(payable_row);

    item_types_ = new QLabel(this);
    item_types_->setStyleSheet(u"color: #8b95a3; font-size: 9pt; margin-top: 8px;"_s);
    layout->addWidget(item_types_);
    next_invoice_ = new QLabel(this);
    next_invoice_->setStyleSheet(u"color: #8b95a3; font-size: 9pt;"_s);
    layout->addWidget(next_invoice_);
    layout->addStretch(1);
}

// Appends a caption and a right-hand value to the panel's layout and returns the value label,
// which the panel owns. The cast is unchecked, so the layout must remain a QVBoxLayout.
QLabel *CartPanel::add_totals_line(const QString &caption)
{
    auto *row = new QHBoxLayout;
    auto *name = new QLabel(caption, this);
    name->setObjectName(u"totalsLine"_s);
    auto *value = new QLabel(this);
    value->setObjectName(u"totalsLineValue"_s);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(value);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    return value;
}

void CartPanel::show_lines(const std::vector<CartLine> &lines, const QString &currency_symbol)
{
    // The place is kept by row number, not by product: if row 1 of 3 is taken out, row 1 stays
    // current and now shows the former third line. It is -1 when no cell is current.
    const int keep = table_->currentRow();
    table_->setRowCount(int(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CartLine &line = lines[i];
        const QString cells[] = {line.product.name, fmt_general(line.qty),
                                 currency_symbol + fmt_amount(line.unit_price()),
                                 currency_symbol + fmt_amount(line.line_total())};
        for (int c = 0; c < 4; ++c)
            table_->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
    if (keep >= 0 && keep < table_->rowCount())
        table_->setCurrentCell(keep, 0);
    // Row heights depend on the wrapped names, so this has to follow the filling of the cells.
    table_->resizeRowsToContents();
}

void CartPanel::show_totals(const CartTotals &totals, std::size_t item_types, int64_t next_invoice)
{
    total_->setText(fmt_money(totals.raw_total));
    discount_->setText(fmt_money(totals.combined_discount));
    sub_total_->setText(fmt_money(totals.sub_total));
    tax_->setText(fmt_money(totals.tax_total));
    total_payable_->setText(fmt_money(totals.total_payable));
    item_types_->setText(u"Total Item Types: %1"_s.arg(item_types));
    next_invoice_->setText(u"Next Invoice #: %1"_s.arg(next_invoice));
}

// Gives -1 when no row is current, so check it before using it as an index.
int CartPanel::current_row() const
{
    return table_->currentRow();
}
