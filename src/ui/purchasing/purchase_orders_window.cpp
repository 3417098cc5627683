/*
 * Lists the purchase orders and lets a permitted user create, receive or cancel them. Each button
 * runs one action method, which checks the permission, does its work through the purchasing
 * service and reloads the table when the stored orders may have changed. The table's row ids are
 * the order ids, so the selected row is the only link between the list and the receive and cancel
 * actions. Failures of the service calls are caught in the actions and shown as messages.
 */
#include "ui/purchasing/purchase_orders_window.h"

#include "core/formatting.h"
#include "services/purchasing/purchasing.h"
#include "ui/purchasing/create_po_dialog.h"
#include "ui/purchasing/receive_po_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString PERMISSION = u"purchase_orders.manage"_s;

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

PurchaseOrdersWindow::PurchaseOrdersWindow(const User &user, QWidget *parent)
    : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Purchase Orders"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    add_action_button(buttons, u"Create PO"_s, "create purchase order",
                      &PurchaseOrdersWindow::create_po);
    add_action_button(buttons, u"Receive Stock (Selected PO)"_s, "receive stock",
                      &PurchaseOrdersWindow::receive_po);
    add_action_button(buttons, u"Cancel Selected PO"_s, "cancel purchase order",
                      &PurchaseOrdersWindow::cancel_po);
    buttons->addStretch();
    layout->addLayout(buttons);

    model_ = new RecordTableModel({u"PO Number"_s, u"Supplier"_s, u"Status"_s, u"Order Date"_s,
                                   u"Items"_s, u"Notes"_s},
                                  this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {1});
    layout->addWidget(table_);
    // Comes last because load_pos() needs the model created above.
    load_pos();
}

void PurchaseOrdersWindow::add_action_button(QBoxLayout *row, const QString &caption,
                                             const char *context,
                                             void (PurchaseOrdersWindow::*action)())
{
    auto *button = new QPushButton(caption);
    // Passing this as the context object makes Qt drop the connection when the window is
    // destroyed, so the captured pointer is not used afterwards.
    connect(button, &QPushButton::clicked, this,
            guarded(context, [this, action] { (this->*action)(); }));
    row->addWidget(button);
}

// Asked at every action rather than once at construction; the buttons themselves are shown to
// every user.
bool PurchaseOrdersWindow::allowed() { return permission_granted(this, user_, PERMISSION, u"manage purchase orders"_s); }

void PurchaseOrdersWindow::load_pos()
{
    RecordRows rows(model_->columnCount());
    purchasing::for_each_order([&](const purchasing::OrderListRow &o) {
        // The id goes with the row and is not a column. The six values added after it must keep
        // the order of the headers given to the model.
        rows.add_row(o.id)
            .add(o.po_number)
            .add(o.supplier_name)
            .add(o.status)
            .add(o.order_date)
            .add(QString::number(o.item_count))
            .add(o.notes);
    });
    model_->set_rows(std::move(rows));
}

std::optional<int64_t> PurchaseOrdersWindow::selected_po_id() const
{
    return current_record_id(*table_);
}

void PurchaseOrdersWindow::create_po()
{
    if (!allowed())
        return;
    CreatePODialog dialog(this, user_);
    // Checked before the dialog is shown, because an empty supplier combo would give supplier id
    // 0.
    if (dialog.suppliers().empty()) {
        prompter().warning(this, u"No Suppliers"_s, u"Add a supplier first."_s);
        return;
    }
    // A refused save (two orders in the same second share a number) shows the dialog again
    // with everything it held, so saving a moment later succeeds.
    while (prompter().exec(dialog) == QDialog::Accepted) {
        // The dialog lives outside the loop, so its lines survive a failure. Only a successful
        // save or a cancelled dialog ends the loop.
        try {
            purchasing::create_order(dialog.supplier_id(), dialog.notes_input()->text(),
                                     dialog.line_items(), user_.id);
            load_pos();
            return;
        } catch (const std::exception &e) {
            prompter().critical(this, u"Error"_s,
                                u"Could not save purchase order: %1"_s.arg(error_text(e)));
        }
    }
}

void PurchaseOrdersWindow::receive_po()
{
    const auto id = selected_po_id();
    if (!id) {
        prompter().information(this, u"Select PO"_s, u"Select a purchase order first."_s);
        return;
    }
    if (!allowed())
        return;
    // The list may be older than the database, so the order is read again. If it is gone,
    // reloading removes its row.
    const auto order = purchasing::find_order(*id);
    if (!order) {
        load_pos();
        return;
    }
    // An order without a status counts as a draft and can therefore be received.
    const QString status = order->status.value_or(purchasing::STATUS_DRAFT);
    if (status == purchasing::STATUS_RECEIVED || status == purchasing::STATUS_CANCELLED) {
        prompter().information(this, u"Not Receivable"_s,
                               u"This PO is already %1."_s.arg(status));
        return;
    }
    ReceivePODialog dialog(this, *id);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    // The service needs only item ids, so each item is reduced to its id: item 7 with quantity 2.5
    // becomes the pair (7, 2.5).
    std::vector<std::pair<int64_t, double>> quantities;
    for (const auto &[item, qty] : dialog.get_receive_quantities())
        quantities.emplace_back(item.id, qty);
    // With no quantities there is nothing to store, so no success message appears.
    if (quantities.empty())
        return;
    try {
        purchasing::receive(*id, quantities);
    } catch (const purchasing::MissingProducts &e) {
        QStringList numbers;
        for (int n : e.line_numbers)
            numbers << QString::number(n);
        prompter().warning(
            this, u"Product Missing"_s,
            u"The product of line %1 of %2 no longer exists, so its stock can't be received. "
            u"Nothing was received; set Receive Now to 0 on that line to receive the others."_s
                .arg(numbers.join(u", "_s), e.po_number));
        load_pos();
        return;
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not save receipt: %1"_s.arg(error_text(e)));
        load_pos();
        return;
    }
    // Reloaded before the message, so the table already shows the new state while the user reads
    // it.
    load_pos();
    prompter().information(this, u"Stock Received"_s, u"Inventory updated successfully."_s);
}

void PurchaseOrdersWindow::cancel_po()
{
    const auto id = selected_po_id();
    // Unlike receive_po(), a missing selection ends this without a message.
    if (!id || !allowed())
        return;
    try {
        // A refusal is reported as a result, not as an exception, and returns without reloading.
        // Every other result goes on to the reload below.
        if (purchasing::cancel_order(*id) == purchasing::CancelResult::HasReceivedStock) {
            prompter().warning(this, u"Cannot Cancel"_s,
                               u"This PO already has received stock and cannot be cancelled."_s);
            return;
        }
    } catch (const std::exception &e) {
        // Execution continues to the reload after this message, so the table shows what is really
        // stored.
        prompter().critical(this, u"Error"_s,
                            u"Could not save purchase order: %1"_s.arg(error_text(e)));
    }
    load_pos();
}
