#include "ui/customers/customers_window.h"

#include "services/customers/customers.h"
#include "ui/customers/customer_dialog.h"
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

const QString PERMISSION = u"customers.manage"_s;

bool lacks_name(const QVariantMap &data) { return data.value(u"name"_s).toString().isEmpty(); }

} // namespace

CustomersWindow::CustomersWindow(const User &user, QWidget *parent) : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Customers"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    add_action_button(buttons, u"Add Customer"_s, "add customer", &CustomersWindow::add_customer);
    add_action_button(buttons, u"Edit Selected"_s, "edit customer",
                      &CustomersWindow::edit_customer);
    add_action_button(buttons, u"Deactivate Selected"_s, "deactivate customer",
                      &CustomersWindow::deactivate_customer);
    buttons->addStretch();
    layout->addLayout(buttons);

    model_ = new RecordTableModel({u"Name"_s, u"Phone"_s, u"Email"_s, u"Address"_s, u"Active"_s},
                                  this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {0});
    layout->addWidget(table_);
    load_customers();
}

void CustomersWindow::add_action_button(QBoxLayout *row, const QString &caption,
                                        const char *context, void (CustomersWindow::*action)())
{
    auto *button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this,
            guarded(context, [this, action] { (this->*action)(); }));
    row->addWidget(button);
}

bool CustomersWindow::allowed() { return permission_granted(this, user_, PERMISSION); }

void CustomersWindow::report_failure(const std::exception &e)
{
    prompter().critical(this, u"Error"_s,
                        u"Could not save customer: %1"_s.arg(QString::fromUtf8(e.what())));
}

void CustomersWindow::load_customers()
{
    const auto all = customers::list_customers();
    RecordRows rows(model_->columnCount());
    for (const Customer &c : all) {
        rows.add_row(c.id)
            .add(c.name)
            .add(c.phone.value_or(QString()))
            .add(c.email.value_or(QString()))
            .add(c.address.value_or(QString()))
            .add(c.is_active.value_or(true) ? u"Yes" : u"No");
    }
    model_->set_rows(std::move(rows));
}

std::optional<int64_t> CustomersWindow::selected_id() const { return current_record_id(*table_); }

void CustomersWindow::add_customer()
{
    if (!allowed())
        return;
    CustomerDialog dialog(this);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    const QVariantMap data = dialog.get_data();
    if (lacks_name(data)) {
        prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        return;
    }
    try {
        customers::create_customer(data);
    } catch (const std::exception &e) {
        report_failure(e);
    }
    load_customers();
}

void CustomersWindow::edit_customer()
{
    const auto id = selected_id();
    if (!id || !allowed())
        return;
    const auto customer = customers::find_customer(*id);
    if (!customer) {
        load_customers();
        return;
    }
    CustomerDialog dialog(this, customer);
    if (prompter().exec(dialog) == QDialog::Accepted) {
        const QVariantMap data = dialog.get_data();
        if (lacks_name(data)) {
            prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        } else {
            try {
                customers::update_customer(*id, data);
            } catch (const std::exception &e) {
                report_failure(e);
            }
        }
    }
    load_customers();
}

void CustomersWindow::deactivate_customer()
{
    const auto id = selected_id();
    if (!id || !allowed())
        return;
    try {
        customers::deactivate_customer(*id);
    } catch (const std::exception &e) {
        report_failure(e);
    }
    load_customers();
}
