#include "ui/purchasing/suppliers_window.h"

#include "services/catalogue/bulk_import.h"
#include "services/purchasing/suppliers.h"
#include "ui/purchasing/supplier_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/bulk_import_dialog.h"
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

const QString PERMISSION = u"suppliers.manage"_s;

bool lacks_name(const QVariantMap &data) { return data.value(u"name"_s).toString().isEmpty(); }

} // namespace

SuppliersWindow::SuppliersWindow(const User &user, QWidget *parent) : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Suppliers"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    add_action_button(buttons, u"Add Supplier"_s, "add supplier", &SuppliersWindow::add_supplier);
    add_action_button(buttons, u"Edit Selected"_s, "edit supplier",
                      &SuppliersWindow::edit_supplier);
    add_action_button(buttons, u"Deactivate Selected"_s, "deactivate supplier",
                      &SuppliersWindow::deactivate_supplier);
    add_action_button(buttons, u"Bulk Import…"_s, "bulk import suppliers",
                      &SuppliersWindow::open_bulk_import)
        ->setStyleSheet(u"background-color: #6366f1;"_s);
    buttons->addStretch();
    layout->addLayout(buttons);

    model_ = new RecordTableModel({u"Name"_s, u"Contact"_s, u"Phone"_s, u"Email"_s, u"Active"_s},
                                  this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {0});
    layout->addWidget(table_);
    load_suppliers();
}

QPushButton *SuppliersWindow::add_action_button(QBoxLayout *row, const QString &caption,
                                                const char *context,
                                                void (SuppliersWindow::*action)())
{
    auto *button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this,
            guarded(context, [this, action] { (this->*action)(); }));
    row->addWidget(button);
    return button;
}

bool SuppliersWindow::allowed() { return permission_granted(this, user_, PERMISSION); }

void SuppliersWindow::report_failure(const std::exception &e)
{
    prompter().critical(this, u"Error"_s,
                        u"Could not save supplier: %1"_s.arg(QString::fromUtf8(e.what())));
}

void SuppliersWindow::load_suppliers()
{
    const auto all = suppliers::list_suppliers();
    RecordRows rows(model_->columnCount());
    for (const Supplier &s : all) {
        rows.add_row(s.id)
            .add(s.name)
            .add(s.contact_person.value_or(QString()))
            .add(s.phone.value_or(QString()))
            .add(s.email.value_or(QString()))
            .add(s.is_active.value_or(true) ? u"Yes" : u"No");
    }
    model_->set_rows(std::move(rows));
}

std::optional<int64_t> SuppliersWindow::selected_id() const { return current_record_id(*table_); }

void SuppliersWindow::add_supplier()
{
    if (!allowed())
        return;
    SupplierDialog dialog(this);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    const QVariantMap data = dialog.get_data();
    if (lacks_name(data)) {
        prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        return;
    }
    try {
        suppliers::create_supplier(data);
    } catch (const std::exception &e) {
        report_failure(e);
    }
    load_suppliers();
}

void SuppliersWindow::edit_supplier()
{
    const auto id = selected_id();
    if (!id || !allowed())
        return;
    const auto supplier = suppliers::find_supplier(*id);
    if (!supplier) {
        load_suppliers();
        return;
    }
    SupplierDialog dialog(this, supplier);
    if (prompter().exec(dialog) == QDialog::Accepted) {
        const QVariantMap data = dialog.get_data();
        if (lacks_name(data)) {
            prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        } else {
            try {
                suppliers::update_supplier(*id, data);
            } catch (const std::exception &e) {
                report_failure(e);
            }
        }
    }
    load_suppliers();
}

void SuppliersWindow::deactivate_supplier()
{
    const auto id = selected_id();
    if (!id || !allowed())
        return;
    try {
        suppliers::deactivate_supplier(*id);
    } catch (const std::exception &e) {
        report_failure(e);
    }
    load_suppliers();
}

void SuppliersWindow::open_bulk_import()
{
    if (!allowed())
        return;
    BulkImportDialog dialog(this, u"Bulk Import Suppliers"_s,
                            bulk_import::import_suppliers_from_excel,
                            bulk_import::generate_suppliers_template,
                            u"Suppliers_Import_Template.xlsx"_s);
    prompter().exec(dialog);
    load_suppliers();
}
