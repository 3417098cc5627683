/*
 * Builds the form for sending stock back to a supplier and returns what was entered as a map. The
 * supplier list is read on construction, while the product, quantity and cost come from the shared
 * PurchaseLineFields. OK accepts whatever the form holds, so the caller must check for null ids.
 */
#include "ui/purchasing/create_purchase_return_dialog.h"

#include "services/contacts.h"
#include "ui/widgets/product_picker.h"
#include "ui/widgets/fields.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

CreatePurchaseReturnDialog::CreatePurchaseReturnDialog(QWidget *parent)
    : QDialog(parent), suppliers_(ContactRecords<Supplier>::active_by_name())
{
    setWindowTitle(u"Return Stock to Supplier"_s);
    resize(420, 320);
    auto *form = new QFormLayout(this);
    supplier_combo_ = new QComboBox;
    size_combo_to(supplier_combo_, 32);
    for (const Supplier &s : suppliers_)
        supplier_combo_->addItem(s.name, QVariant::fromValue<qlonglong>(s.id));
    reason_edit_ = new QLineEdit;
    form->addRow(u"Supplier"_s, supplier_combo_);
    // Adds three rows at once, which places product, quantity and unit cost between Supplier and
    // Reason.
    line_.add_rows(form, u"Quantity"_s);
    form->addRow(u"Reason"_s, reason_edit_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

const std::vector<purchasing::ProductChoice> &CreatePurchaseReturnDialog::products() const
{
    return line_.picker()->products();
}

QVariantMap CreatePurchaseReturnDialog::get_data() const
{
    // A reason of spaces only trims to empty and is returned as null.
    const QString reason = reason_edit_->text().trimmed();
    // With no supplier the combo's index is -1 and supplier_id is a null QVariant, not 0, matching
    // how product_id reports a missing product.
    return {
        {u"supplier_id"_s,
         supplier_combo_->currentIndex() >= 0 ? supplier_combo_->currentData() : QVariant()},
        {u"product_id"_s, line_.product_id()},
        {u"qty"_s, line_.qty()},
        {u"unit_cost"_s, line_.unit_cost()},
        {u"reason"_s, reason.isEmpty() ? QVariant() : QVariant(reason)},
    };
}
