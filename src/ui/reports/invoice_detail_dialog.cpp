/*
 * Shows a stored sale by reading it once in the constructor and copying it into labels and two
 * table models. Only the sale's id is kept, and reprint_receipt() uses it to have the receipt
 * rebuilt from storage. Values placed in rich text are HTML-escaped first, while the comment goes
 * into a plain-text label as it is.
 */
#include "ui/reports/invoice_detail_dialog.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/register/receipt_reprint.h"
#include "services/reports/reports.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/receipt_preview_dialog.h"
#include "ui/widgets/record_table_model.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{

// "cash" -> "Cash".
QString method_caption(const QString &method)
{
    // "CARD" becomes "Card" as well, and an empty method stays empty.
    return method.left(1).toUpper() + method.mid(1).toLower();
}

QLabel *rich_label(const QString &html)
{
    // Created without a parent: the layout it is added to gives it to the dialog. The html is
    // shown as markup, so callers must escape the values they put in it.
    auto *label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true); // a 200-character name takes lines, not the screen's width
    return label;
}

} // namespace

InvoiceDetailDialog::InvoiceDetailDialog(QWidget *parent, int64_t sale_id)
    : QDialog(parent), sale_id_(sale_id)
{
    setWindowTitle(u"Invoice Detail"_s);
    resize(480, 560);
    auto *layout = new QVBoxLayout(this);
    const auto sale = reports::invoice_detail(sale_id);
    // Stops before the tables and buttons are made, so lines_table(), payments_table() and
    // reprint_button() return null for an unknown sale.
    if (!sale) {
        layout->addWidget(new QLabel(u"Invoice not found."_s));
        return;
    }
    const QString symbol = get_currency_symbol();
    auto money = [&](double v) { return symbol + fmt_amount(v); };
    // Names typed by staff are escaped: "Bolts <M8>" must not become markup.
    layout->addWidget(
        rich_label(u"<b>Invoice %1</b><br>Date: %2<br>Cashier: %3<br>Customer: %4"_s.arg(
            sale->invoice_no.toHtmlEscaped(), stored_minute_text(sale->created_at).toHtmlEscaped(),
            sale->cashier.value_or(u"—"_s).toHtmlEscaped(),
            sale->customer.value_or(u"Walk-in Customer"_s).toHtmlEscaped())));

    auto *lines_model =
        new RecordTableModel({u"Product"_s, u"Qty"_s, u"Unit Price"_s, u"Line Total"_s}, this);
    // Cells are added in the order of the headers above, so a new column needs a change in both
    // places.
    RecordRows lines(lines_model->columnCount());
    for (const auto &l : sale->lines)
        lines.add_row(0)
            .add(l.product.value_or(u"—"_s))
            .add(fmt_general(l.qty))
            .add(money(l.unit_price))
            .add(money(l.line_total));
    lines_model->set_rows(std::move(lines));
    lines_ = make_record_view(lines_model, this);
    stretch_columns(lines_, {0});
    layout->addWidget(lines_);

    layout->addWidget(rich_label(u"<b>Payments</b>"_s));
    auto *payments_model = new RecordTableModel({u"Method"_s, u"Amount"_s}, this);
    RecordRows payments(payments_model->columnCount());
    for (const auto &p : sale->payments)
        payments.add_row(0).add(method_caption(p.method)).add(money(p.amount));
    payments_model->set_rows(std::move(payments));
    payments_ = make_record_view(payments_model, this);
    stretch_columns(payments_, {0});
    layout->addWidget(payments_);

    // Passing all values to one arg() call fills the markers in a single pass, so a "%1" inside a
    // value is not taken for a marker. The header above relies on this for typed names.
    layout->addWidget(
        rich_label(u"Subtotal: %1   Discount: %2   Tax: %3<br><b>Grand Total: %4</b>"_s.arg(
            money(sale->subtotal).toHtmlEscaped(), money(sale->discount).toHtmlEscaped(),
            money(sale->tax).toHtmlEscaped(), money(sale->grand_total).toHtmlEscaped())));
    if (sale->notes && !sale->notes->isEmpty()) {
        auto *comment = new QLabel(u"Comment: "_s + *sale->notes);
        // Left to itself, QLabel would guess the format and could render a comment containing tags
        // as markup.
        comment->setTextFormat(Qt::PlainText);
        comment->setWordWrap(true);
        layout->addWidget(comment);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // A button with ActionRole triggers neither accepted nor rejected, so the dialog stays open
    // and the click needs its own connection.
    reprint_ = buttons->addButton(u"Reprint Receipt"_s, QDialogButtonBox::ActionRole);
    connect(reprint_, &QPushButton::clicked, this,
            guarded("reprint receipt", [this] { reprint_receipt(); }));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void InvoiceDetailDialog::reprint_receipt()
{
    // Declared outside the try block so that only the rebuilding is covered by it; an error while
    // previewing is not reported as a failed rebuild.
    std::optional<Reprint> reprint;
    try {
        reprint = reprint_of(sale_id_);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not rebuild the receipt: %1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    // The sale is looked up again here, so it can be missing even if the constructor found it.
    if (!reprint) {
        prompter().information(this, u"Reprint Receipt"_s, u"Invoice not found."_s);
        return;
    }
    // Lives on the stack: exec() returns only when the preview is closed, and the text stays valid
    // until then.
    ReceiptPreviewDialog preview(this, reprint->text, reprint->invoice_no);
    prompter().exec(preview);
}
