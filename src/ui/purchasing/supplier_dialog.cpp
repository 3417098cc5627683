#include "ui/purchasing/supplier_dialog.h"

#include "ui/widgets/record_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

SupplierDialog::SupplierDialog(QWidget *parent, const std::optional<Supplier> &supplier)
    : QDialog(parent)
{
    setWindowTitle(supplier ? u"Edit Supplier"_s : u"Add Supplier"_s);
    auto *form = new QFormLayout(this);
    name_edit_ = new QLineEdit;
    if (supplier)
        name_edit_->setText(supplier->name);
    contact_edit_ = record_form::text_field(supplier ? supplier->contact_person : std::nullopt);
    phone_edit_ = record_form::text_field(supplier ? supplier->phone : std::nullopt);
    email_edit_ = record_form::text_field(supplier ? supplier->email : std::nullopt);
    address_edit_ = record_form::text_field(supplier ? supplier->address : std::nullopt);
    form->addRow(u"Name"_s, name_edit_);
    form->addRow(u"Contact Person"_s, contact_edit_);
    form->addRow(u"Phone"_s, phone_edit_);
    form->addRow(u"Email"_s, email_edit_);
    form->addRow(u"Address"_s, address_edit_);
    active_check_ = new QCheckBox(u"Active"_s);
    active_check_->setChecked(supplier ? supplier->is_active.value_or(true) : true);
    form->addRow(active_check_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QVariantMap SupplierDialog::get_data() const
{
    return {
        {u"name"_s, name_edit_->text().trimmed()},
        {u"contact_person"_s, record_form::trimmed_or_null(contact_edit_)},
        {u"phone"_s, record_form::trimmed_or_null(phone_edit_)},
        {u"email"_s, record_form::trimmed_or_null(email_edit_)},
        {u"address"_s, record_form::trimmed_or_null(address_edit_)},
        {u"is_active"_s, active_check_->isChecked()},
    };
}
