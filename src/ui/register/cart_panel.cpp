/*
 * Builds the cart side of the sale screen and displays what its owner passes in; it computes no
 * prices or totals itself. show_lines compares the new cart with the text already in the table,
 * rewrites the cells that differ, then adjusts column widths and finally row heights, because the
 * height of a wrapped name depends on the width left for it. show_totals and show_drawer_actions
 * update the labels and buttons independently of the table. The buttons are not connected here but
 * are handed out through accessors.
 */
#include "ui/register/cart_panel.h"

#include "core/formatting.h"
#include "ui/register/sale_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

CartPanel::CartPanel(QWidget *parent)
    : QFrame(parent), table_(new QTableWidget(0, 4, this)),
      edit_qty_(new QPushButton(u"Edit Qty"_s, this)), remove_(new QPushButton(u"Remove"_s, this))
{
    setObjectName(u"saleTotalsPanel"_s);
    setMinimumWidth(310);
    setMaximumWidth(400);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    layout->addWidget(make_caption(u"Cart"_s, this));

    table_->setHorizontalHeaderLabels({u"Item"_s, u"Qty"_s, u"Unit"_s, u"Total"_s});
    // The name column takes whatever width the other three leave, which is why show_lines never
    // sets its width.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Sized by show_lines once per change, not by the header on every cell that is set.
    for (int c = 1; c < 4; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(true);
    table_->verticalHeader()->hide();
    for (int c = 1; c < 4; ++c)
        table_->resizeColumnToContents(c); // the captions, until there are lines
    layout->addWidget(table_, 2);

    auto *actions = new QHBoxLayout;
    remove_->setStyleSheet(u"background-color: #ef4444;"_s);
    actions->addWidget(edit_qty_);
    actions->addWidget(remove_);
    layout->addLayout(actions);

    layout->addWidget(make_divider(this));
    // The totals lines appear in the order of these calls, as each one is appended to the end of
    // the panel's layout.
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

    auto *drawer = new QHBoxLayout;
    cash_in_ = new QPushButton(u"Cash In"_s, this);
    cash_in_->setToolTip(u"Put cash into the drawer (float, change)"_s);
    cash_in_->setStyleSheet(u"background-color: #0f766e;"_s);
    cash_out_ = new QPushButton(u"Cash Out"_s, this);
    cash_out_->setToolTip(u"Take cash out of the drawer, with the reason"_s);
    cash_out_->setStyleSheet(u"background-color: #b45309;"_s);
    no_sale_ = new QPushButton(u"No Sale"_s, this);
    no_sale_->setToolTip(u"Open the cash drawer without a sale"_s);
    drawer->addWidget(cash_in_);
    drawer->addWidget(cash_out_);
    drawer->addWidget(no_sale_);
    layout->addLayout(drawer);
    // The drawer buttons start hidden and stay so until show_drawer_actions is told otherwise.
    show_drawer_actions(false, false);
}

// Appends a caption and an empty value label to the panel and returns the value label for
// show_totals to fill. The cast relies on the constructor having already installed a QVBoxLayout,
// so this cannot be called before that.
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
    // Only the cells whose text changed are set, and only their rows and columns measured
    // again, so a scan costs the same however long the cart is.
    const int keep = table_->currentRow();
    const int old_count = table_->rowCount();
    const int count = int(lines.size());
    // Rows are added or dropped at the end, whichever line changed. If A is removed from A, B, C,
    // the last row goes and the comparison below rewrites row 0 to B and row 1 to C.
    if (count != old_count)
        table_->setRowCount(count);
    // After a removal a column may be too wide: then it is measured again in full.
    const bool shrunk = count < old_count;
    QHeaderView *header = table_->horizontalHeader();
    int wanted[4] = {0, 0, 0, 0}; // the widest changed cell per column
    std::vector<int> changed_rows;
    for (int row = 0; row < count; ++row) {
        const CartLine &line = lines[std::size_t(row)];
        const QString cells[] = {line.product.name, fmt_general(line.qty),
                                 currency_symbol + fmt_amount(line.unit_price()),
                                 currency_symbol + fmt_amount(line.line_total())};
        bool row_changed = false;
        for (int c = 0; c < 4; ++c) {
            // Rows just added have no items yet, so a null here means a new cell, which always
            // counts as changed.
            QTableWidgetItem *item = table_->item(row, c);
            if (!item) {
                item = new QTableWidgetItem(cells[c]);
                table_->setItem(row, c, item);
            } else if (item->text() != cells[c]) {
                item->setText(cells[c]);
            } else {
                // An unchanged cell skips both the marking of its row and the measuring below.
                continue;
            }
            row_changed = true;
            // Column 0 stretches and needs no measuring. After a removal the hints are skipped
            // too, since those columns are then measured in full. The extra pixel makes room for
            // the grid line.
            if (c > 0 && !shrunk)
                wanted[c] = std::max(wanted[c],
                                     table_->sizeHintForIndex(table_->indexFromItem(item)).width() +
                                         (table_->showGrid() ? 1 : 0));
        }
        if (row_changed)
            changed_rows.push_back(row);
    }
    // If the current row was the last one and has gone, keep equals count and the table's own
    // choice of current row stands.
    if (keep >= 0 && keep < count)
        table_->setCurrentCell(keep, 0);

    // Only the changed cells are measured (a column widens to fit them), so the cost does not
    // grow with the number of lines.
    bool widths_changed = false;
    // Without a removal, columns only grow: at a width of 60, a cell needing 72 widens the column
    // to 72, while one needing 50 leaves it at 60.
    for (int c = 1; c < 4; ++c) {
        const int before = header->sectionSize(c);
        if (shrunk)
            table_->resizeColumnToContents(c);
        else if (wanted[c] > before)
            header->resizeSection(c, wanted[c]);
        // Compared with the actual size afterwards, so a resize that ends at the same width does
        // not trigger measuring every row.
        widths_changed = widths_changed || header->sectionSize(c) != before;
    }
    // Other widths change the room of the wrapped names: then every row is measured again.
    if (widths_changed) {
        table_->resizeRowsToContents();
    } else {
        // With the widths unchanged, a row whose text stayed the same keeps its height, so the
        // changed ones suffice.
        for (const int row : changed_rows)
            table_->resizeRowToContents(row);
    }
}

// Fills the labels from figures worked out by the caller. next_invoice is shown as given; nothing
// is reserved here.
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

void CartPanel::show_drawer_actions(bool shift_open, bool drawer_on_printer)
{
    // Both follow the shift alone, while No Sale depends on the printer setting, so it can be on
    // show with no shift open.
    cash_in_->setVisible(shift_open);
    cash_out_->setVisible(shift_open);
    no_sale_->setVisible(drawer_on_printer);
}

int CartPanel::current_row() const
{
    return table_->currentRow();
}
