/*
 * Lists the returns to suppliers in a table and records new ones. The constructor builds the
 * widgets and fills the table through load_returns, which replaces the model's rows as a whole.
 * create_return passes through permission, dialog, quantity check and write in that order and
 * leaves at the first one that fails. After a successful write it calls load_returns again, so the
 * table shows the new record before the success message appears.
 */
#include "ui/purchasing/purchase_returns_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "services/purchasing/purchase_returns.h"
#include "ui/purchasing/create_purchase_return_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString PERMISSION = u"purchase_returns.manage"_s;

} // namespace

PurchaseReturnsWindow::PurchaseReturnsWindow(const User &user, QWidget *parent)
    : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Purchase Returns"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    auto *create = new QPushButton(u"Return Stock to Supplier"_s);
    connect(create, &QPushButton::clicked, this,
            guarded("record purchase return", [this] { create_return(); }));
    buttons->addWidget(create);
    buttons->addStretch();
    layout->addLayout(buttons);

    model_ = new RecordTableModel(
        {u"Supplier"_s, u"Product"_s, u"Qty"_s, u"Unit Cost"_s, u"Total"_s, u"Date"_s}, this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {1});
    layout->addWidget(table_);
    load_returns();
}

void PurchaseReturnsWindow::load_returns()
{
    // The symbol is fetched once per load, so both money columns show the same one in every row.
    const QString symbol = get_currency_symbol();
    RecordRows rows(model_->columnCount());
    for (const auto &r : purchase_returns::list_returns()) {
        // The values follow the order of the header captions, six to a row. The total is worked
        // out here from the record: a quantity of 3 at a unit cost of 2.50 shows 7.50.
        rows.add_row(r.id)
            .add(r.supplier_name)
            .add(r.product_name)
            .add(fmt_general(r.qty))
            .add({symbol, fmt_amount(r.unit_cost)})
            .add({symbol, fmt_amount(r.qty * r.unit_cost)})
            .add(r.created_at);
    }
    model_->set_rows(std::move(rows));
}

void PurchaseReturnsWindow::create_return()
{
    // Asked before the dialog is built, so a refused user never gets the form.
    if (!permission_granted(this, user_, PERMISSION, u"manage purchase returns"_s))
        return;
    CreatePurchaseReturnDialog dialog(this);
    // Both lists are tested before the dialog runs, since a return needs a supplier and a product
    // to choose.
    if (dialog.suppliers().empty()) {
        prompter().warning(this, u"No Suppliers"_s, u"Add a supplier first."_s);
        return;
    }
    if (dialog.products().empty()) {
        prompter().warning(this, u"No Products"_s, u"No active products available."_s);
        return;
    }
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    const QVariantMap data = dialog.get_data();
    const double qty = data.value(u"qty"_s).toDouble();
    if (!(qty > 0)) {
        prompter().warning(this, u"Invalid Quantity"_s, u"Quantity must be greater than zero."_s);
        return;
    }
    try {
        purchase_returns::record_return(data.value(u"supplier_id"_s).toLongLong(),
                                        data.value(u"product_id"_s).toLongLong(), qty,
                                        data.value(u"unit_cost"_s).toDouble(),
                                        data.value(u"reason"_s).toString(), user_.id);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not record return: %1"_s.arg(QString::fromUtf8(e.what())));
        // Leaving here skips the reload and the success message, so a failed write is not reported
        // as recorded.
        return;
    }
    load_returns();
    prompter().information(this, u"Return Recorded"_s,
                           u"Purchase return recorded and stock updated."_s);
}
