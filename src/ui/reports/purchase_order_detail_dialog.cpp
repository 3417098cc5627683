/*
 * Shows a stored purchase order by reading it once in the constructor and copying it into labels
 * and one table. The order itself is not kept, so the open dialog does not follow later changes.
 * Typed values are escaped where they enter rich text, and the notes are shown as plain text
 * instead.
 */
#include "ui/reports/purchase_order_detail_dialog.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/reports/reports.h"
#include "ui/widgets/record_table_model.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PurchaseOrderDetailDialog::PurchaseOrderDetailDialog(QWidget *parent, int64_t po_id)
    : QDialog(parent)
{
    setWindowTitle(u"Purchase Order Detail"_s);
    resize(480, 480);
    auto *layout = new QVBoxLayout(this);
    const auto po = reports::purchase_order_detail(po_id);
    // Returns before the table and the Ok button are made, so lines_table() is null for an unknown
    // order.
    if (!po) {
        layout->addWidget(new QLabel(u"Purchase order not found."_s));
        return;
    }
    const QString symbol = get_currency_symbol();
    // Names typed by staff are escaped: "Bolts <M8>" must not become markup.
    auto *header = new QLabel(
        u"<b>PO %1</b><br>Supplier: %2<br>Status: %3<br>Order Date: %4<br>Created By: %5"_s.arg(
            po->po_number.toHtmlEscaped(), po->supplier.value_or(u"—"_s).toHtmlEscaped(),
            po->status.toHtmlEscaped(), stored_date_text(po->order_date).toHtmlEscaped(),
            po->created_by.value_or(u"—"_s).toHtmlEscaped()));
    header->setTextFormat(Qt::RichText);
    header->setWordWrap(true); // a 200-character name takes lines, not the screen's width
    layout->addWidget(header);

    auto *model = new RecordTableModel(
        {u"Product"_s, u"Qty Ordered"_s, u"Qty Received"_s, u"Unit Cost"_s}, this);
    RecordRows rows(model->columnCount());
    // Cells follow the order of the headers above. A line without a product name shows a dash, so
    // it still appears with its quantities and cost.
    for (const auto &l : po->lines)
        rows.add_row(0)
            .add(l.product.value_or(u"—"_s))
            .add(fmt_general(l.qty_ordered))
            .add(fmt_general(l.qty_received))
            .add({symbol, fmt_amount(l.unit_cost)});
    model->set_rows(std::move(rows));
    lines_ = make_record_view(model, this);
    stretch_columns(lines_, {0});
    layout->addWidget(lines_);

    // The currency symbol is joined to the amount before escaping, since both end up inside
    // markup.
    auto *total = new QLabel(
        u"<b>Total Order Value: %1</b>"_s.arg((symbol + fmt_amount(po->total)).toHtmlEscaped()));
    total->setTextFormat(Qt::RichText);
    layout->addWidget(total);
    // Missing and empty notes are treated alike: no label is added.
    if (po->notes && !po->notes->isEmpty()) {
        auto *notes = new QLabel(u"Notes: "_s + *po->notes);
        notes->setTextFormat(Qt::PlainText);
        notes->setWordWrap(true);
        layout->addWidget(notes);
    }
    // Has no parent yet; adding it to the layout hands it to the dialog, which then owns it.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
