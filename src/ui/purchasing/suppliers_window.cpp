/*
 * Configures the shared contact list for suppliers and adds a spreadsheet import to it. The import
 * button leads to open_bulk_import, which runs the dialog and then reloads the list.
 */
#include "ui/purchasing/suppliers_window.h"

#include "services/catalogue/bulk_import.h"
#include "ui/widgets/bulk_import_dialog.h"
#include "ui/widgets/prompter.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace
{

// The middle three captions follow the order of the member pointers given to the base class.
const QStringList COLUMNS{u"Name"_s, u"Contact"_s, u"Phone"_s, u"Email"_s, u"Active"_s};

} // namespace

SuppliersWindow::SuppliersWindow(const User &user, QWidget *parent)
    : ContactBookWindow(user, {u"Suppliers"_s, u"Supplier"_s, u"suppliers.manage"_s, COLUMNS},
                        {&Supplier::contact_person, &Supplier::phone, &Supplier::email}, parent)
{
    add_action_button(u"Bulk Import…"_s, "bulk import suppliers", [this] {
        open_bulk_import();
    })->setStyleSheet(u"background-color: #6366f1;"_s);
    load_suppliers();
}

void SuppliersWindow::open_bulk_import()
{
    if (!allowed())
        return;
    BulkImportDialog dialog(
        this, u"Bulk Import Suppliers"_s, bulk_import::import_suppliers_from_excel,
        bulk_import::generate_suppliers_template, u"Suppliers_Import_Template.xlsx"_s);
    prompter().exec(dialog);
    // Reloads whatever the dialog returned, so the list does not depend on how it was closed.
    load_suppliers();
}
