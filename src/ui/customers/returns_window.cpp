/*
 * Takes back sold items: a search lists matching sales, selecting one shows its lines, and a
 * return is recorded for the selected line. search_sales fills the upper table, whose selection
 * leads through on_match_selected to load_sale, which fills the lower one. Rows carry record ids,
 * so the sale or line is found by id and not by position. current_sale_id_ links the steps:
 * load_sale sets it, clear_sale empties it, and process_return needs it to start and to reload the
 * sale at the end.
 */
#include "ui/customers/returns_window.h"

#include "core/currency.h"
#include "core/database/db_error.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/customers/sales_returns.h"
#include "ui/widgets/action.h"
#include "ui/widgets/cash_drawer.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The window's limit repeats the service's own; the build stops if one is changed without the
// other.
static_assert(ReturnsWindow::MAX_MATCHES == sales_returns::MAX_MATCHES);

namespace
{

const QString PERMISSION = u"returns.process"_s;

// A missing cashier shows as blank, in the list of matches and in the sale's heading alike.
QString cashier_text(const std::optional<QString> &name)
{
    return name.value_or(QString());
}

} // namespace

ReturnsWindow::ReturnsWindow(const User &user, QWidget *parent) : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Returns / Refunds"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *search_row = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setPlaceholderText(
        u"Search: last digits of invoice #, customer name, or cashier name"_s);
    auto *search_button = new QPushButton(u"Search"_s);
    search_row->addWidget(search_);
    search_row->addWidget(search_button);
    layout->addLayout(search_row);
    connect(search_, &QLineEdit::returnPressed, this,
            guarded("search sales", [this] { search_sales(); }));
    connect(search_button, &QPushButton::clicked, this,
            guarded("search sales", [this] { search_sales(); }));

    layout->addWidget(new QLabel(u"Matching Sales — click one to open it"_s));
    matches_model_ = new RecordTableModel(
        {u"Invoice"_s, u"Customer"_s, u"Cashier"_s, u"Date"_s, u"Total"_s}, this);
    matches_table_ = make_record_view(matches_model_);
    stretch_columns(matches_table_, {0});
    matches_table_->setMaximumHeight(180);
    layout->addWidget(matches_table_);
    // The selection model comes with the view's present model. Giving the view another model later
    // would replace it and leave this connection without effect.
    connect(matches_table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded("open sale", [this] { on_match_selected(); }));

    sale_label_ = new QLabel;
    // Invoice numbers and names are shown literally; by default a label would render text that
    // looks like HTML.
    sale_label_->setTextFormat(Qt::PlainText);
    sale_label_->setStyleSheet(u"font-weight: 600; margin-top: 6px;"_s);
    layout->addWidget(sale_label_);

    lines_model_ = new RecordTableModel(
        {u"Product"_s, u"Qty Sold"_s, u"Unit Price"_s, u"Line Total"_s, u"Return Status"_s}, this);
    lines_table_ = make_record_view(lines_model_);
    stretch_columns(lines_table_, {0});
    layout->addWidget(lines_table_);

    auto *actions = new QHBoxLayout;
    restock_ = new QCheckBox(u"Restock returned item"_s);
    // Set once here and not reset between returns, so the user's last choice stays in force.
    restock_->setChecked(true);
    auto *process = new QPushButton(u"Process Return for Selected Item"_s);
    connect(process, &QPushButton::clicked, this,
            guarded("process return", [this] { process_return(); }));
    actions->addWidget(restock_);
    actions->addWidget(process);
    actions->addStretch();
    layout->addLayout(actions);
}

// Empties the id and the display together, so process_return can't act on a sale that is no longer
// shown.
void ReturnsWindow::clear_sale()
{
    current_sale_id_.reset();
    returned_by_item.clear();
    lines_model_->clear();
    sale_label_->clear();
}

void ReturnsWindow::search_sales()
{
    const QString text = search_->text().trimmed();
    // A blank search leaves the present results and the open sale untouched.
    if (text.isEmpty())
        return;
    // The query runs before any widget is changed, so if it throws, the earlier results stay on
    // screen.
    const auto found = sales_returns::search_sales(text);
    const QString symbol = get_currency_symbol();
    RecordRows rows(matches_model_->columnCount());
    for (const auto &m : found) {
        // The row's record id is the sale's id, which on_match_selected hands to load_sale.
        rows.add_row(m.id)
            .add(m.invoice_no)
            .add(m.customer_name.value_or(u"Walk-in Customer"_s))
            .add(cashier_text(m.cashier_name))
            .add(stored_minute_text(m.created_at))
            .add({symbol, fmt_amount(m.grand_total)});
    }
    // Filling the list clears its selection; the sale below is forgotten afterwards either way.
    matches_model_->set_rows(std::move(rows));
    clear_sale();
    if (found.empty())
        prompter().information(this, u"No Matches"_s, u"No sales found matching '%1'."_s.arg(text));
}

void ReturnsWindow::on_match_selected()
{
    // The signal also comes when a selection is cleared, and a current row can exist without being
    // selected. Asking for both keeps such a change from opening a sale.
    if (const auto id = current_record_id(*matches_table_);
        id && matches_table_->selectionModel()->hasSelection())
        load_sale(*id);
}

void ReturnsWindow::load_sale(int64_t sale_id)
{
    const auto loaded = sales_returns::load_sale(sale_id);
    // A sale that can't be found leaves the window as it was, including current_sale_id_.
    if (!loaded)
        return;
    const QString symbol = get_currency_symbol();
    current_sale_id_ = sale_id;
    const auto &sale = loaded->sale;
    // All four texts go into one arg() call, so a percent sign followed by a digit in a name is
    // not taken for a placeholder.
    sale_label_->setText(u"Invoice %1 — %2 — Cashier: %3 — Total: %4"_s.arg(
        sale.invoice_no, stored_minute_text(sale.created_at), cashier_text(sale.cashier_name),
        symbol + fmt_amount(sale.grand_total)));

    returned_by_item.clear();
    RecordRows rows(lines_model_->columnCount());
    // Row numbers are collected first and greyed after set_rows, because the model has no such
    // rows before that.
    std::vector<int> greyed;
    for (const auto &line : loaded->lines) {
        returned_by_item.insert(line.id, line.returned);
        const double remaining = sales_returns::remaining_qty(line.qty, line.returned);
        QString status;
        if (remaining <= 0) {
            status = u"Fully Returned"_s;
            // The row is not added yet, so the present size is the number it will get: 0 for the
            // first line.
            greyed.push_back(static_cast<int>(rows.size()));
        } else if (line.returned > 0) {
            // For 3 sold and 1 returned the text is "Partially Returned (1/3)".
            status = u"Partially Returned (%1/%2)"_s.arg(fmt_general(line.returned),
                                                         fmt_general(line.qty));
        } else {
            status = u"Not Returned"_s;
        }
        rows.add_row(line.id)
            .add(line.product_name.value_or(u"—"_s))
            .add(fmt_general(line.qty))
            .add({symbol, fmt_amount(line.unit_price)})
            .add({symbol, fmt_amount(line.line_total)})
            .add(status);
    }
    lines_model_->set_rows(std::move(rows));
    for (int row : greyed)
        lines_model_->set_row_greyed(row, true);
}

void ReturnsWindow::process_return()
{
    // The right is checked again now: it may have been withdrawn since the screen was built.
    if (!permission_granted(this, user_, PERMISSION, u"process returns"_s))
        return;
    if (!current_sale_id_) {
        prompter().information(this, u"No Sale"_s, u"Search and select a sale first."_s);
        return;
    }
    // The id belongs to the sale line, not to the product, so two lines with the same product are
    // returned separately.
    const auto item_id = current_record_id(*lines_table_);
    if (!item_id) {
        prompter().information(this, u"Select Item"_s, u"Select the line item to return."_s);
        return;
    }
    // Read, close the session, then ask: no session stays open while a prompt waits.
    const auto line = sales_returns::read_line(*item_id);
    if (!line) {
        prompter().warning(this, u"Line Missing"_s, u"This sale line no longer exists."_s);
        // The table still shows a line that is gone, so the sale is loaded again.
        load_sale(*current_sale_id_);
        return;
    }
    // Worked out from the line just read, not from the table, so a return recorded elsewhere since
    // the sale was opened is counted.
    const double remaining = line->remaining();
    if (remaining <= 0) {
        prompter().information(
            this, u"Already Returned"_s,
            u"This item has already been fully returned and can't be returned again."_s);
        return;
    }
    // Offers the whole remainder and accepts no more than that: with 2.5 left, the range is 0.01
    // to 2.5 and the prompt starts at 2.5.
    const auto qty = prompter().get_double(
        this, u"Return Quantity"_s, u"Quantity to return (max %1):"_s.arg(fmt_general(remaining)),
        remaining, 0.01, remaining, 2);
    if (!qty)
        return;
    // The refund the customer is due, shown before anything is written and counted by the
    // shift's expected cash exactly as shown.
    const auto refund = sales_returns::refund_due(*item_id, *qty);
    // Empty when no refund could be worked out; the reason prompt and the final message then leave
    // the amount out.
    const QString refund_line = refund ? sales_returns::refund_due_text(*refund) : QString();
    const auto reason = prompter().get_text(
        this, u"Reason"_s,
        (refund_line.isEmpty() ? QString() : refund_line + u"\n\n"_s) +
            u"Reason for return (optional):"_s,
        {});
    // The reason is optional, so an empty text goes on; cancelling ends the return with nothing
    // written.
    if (!reason)
        return;
    const bool restock = restock_->isChecked();

    // A placeholder value: either record_return replaces it or the method is left before the
    // switch.
    sales_returns::Outcome outcome{};
    try {
        outcome = sales_returns::record_return(*item_id, *qty, *reason, restock, user_.id);
    } catch (const DbError &e) {
        // Catches database errors only; any other exception leaves this method. The lines stay as
        // displayed, since the return skips the reload.
        prompter().critical(this, u"Error"_s,
                            u"Could not save return: %1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    switch (outcome) {
    // The drawer limit is half a hundredth: a cash part of 0.004 would show as 0.00 and leaves it
    // shut, while 0.01 opens it.
    case sales_returns::Outcome::Recorded:
        // The refund shown goes back partly in cash: the drawer opens for it.
        if (refund && refund->cash >= 0.005)
            open_cash_drawer_if_set(this);
        prompter().information(this, u"Return Processed"_s,
                               u"Return recorded successfully."_s +
                                   (refund_line.isEmpty() ? QString() : u"\n"_s + refund_line));
        break;
    // Possible despite the prompt's upper limit, because another return of the same line can be
    // recorded while the prompts are open.
    case sales_returns::Outcome::ExceedsRemaining:
        prompter().warning(this, u"Return Quantity"_s,
                           u"More than what is left of this item to return. Nothing was "
                           u"recorded."_s);
        break;
    case sales_returns::Outcome::LineMissing:
        prompter().warning(this, u"Line Missing"_s, u"This sale line no longer exists."_s);
        break;
    // Restocking needs the product; the message offers the unticked box as the way to record the
    // return without it.
    case sales_returns::Outcome::ProductMissing:
        prompter().warning(this, u"Product Missing"_s,
                           u"The product of this line no longer exists, so it can't be "
                           u"restocked. Nothing was recorded; clear \"Restock returned item\" "
                           u"to record the return without restocking."_s);
        break;
    }
    // Runs for each outcome, refused ones included, so the statuses and remaining quantities are
    // current before the next attempt.
    load_sale(*current_sale_id_);
}
