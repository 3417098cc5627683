#include "ui/customers/customer_dialog.h"

#include "ui/widgets/record_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

CustomerDialog::CustomerDialog(QWidget *parent, const std::optional<Customer> &customer)
    : QDialog(parent)
{
    setWindowTitle(customer ? u"Edit Customer"_s : u"Add Customer"_s);
    auto *form = new QFormLayout(this);
    name_edit_ = new QLineEdit;
    if (customer)
        name_edit_->setText(customer->name);
    phone_edit_ = record_form::text_field(customer ? customer->phone : std::nullopt);
    email_edit_ = record_form::text_field(customer ? customer->email : std::nullopt);
    address_edit_ = record_form::text_field(customer ? customer->address : std::nullopt);
    form->addRow(u"Name"_s, name_edit_);
    form->addRow(u"Phone"_s, phone_edit_);
    form->addRow(u"Email"_s, email_edit_);
    form->addRow(u"Address"_s, address_edit_);
    active_check_ = new QCheckBox(u"Active"_s);
    active_check_->setChecked(customer ? customer->is_active.value_or(true) : true);
    form->addRow(active_check_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QVariantMap CustomerDialog::get_data() const
{
    return {
        {u"name"_s, name_edit_->text().trimmed()},
        {u"phone"_s, record_form::trimmed_or_null(phone_edit_)},
        {u"email"_s, record_form::trimmed_or_null(email_edit_)},
        {u"address"_s, record_form::trimmed_or_null(address_edit_)},
        {u"is_active"_s, active_check_->isChecked()},
    };
}
