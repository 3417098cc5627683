/*
 * Ties each sidebar caption to a permission code and to a function that makes the screen. The list
 * is plain data: no widget exists until a caller invokes a factory with the user and the sidebar
 * toggle, and each call makes a new one. Nothing here compares a code with the user's permissions;
 * that is left to the code that reads the list.
 */
#include "ui/shell/screen_entries.h"

#include "ui/admin/backup_window.h"
#include "ui/admin/store_settings_window.h"
#include "ui/admin/users_window.h"
#include "ui/catalogue/barcode_sticker_window.h"
#include "ui/catalogue/inventory_window.h"
#include "ui/customers/customers_window.h"
#include "ui/customers/returns_window.h"
#include "ui/purchasing/purchase_orders_window.h"
#include "ui/purchasing/purchase_returns_window.h"
#include "ui/purchasing/suppliers_window.h"
#include "ui/register/sale_window.h"
#include "ui/reports/reports_window.h"

using namespace Qt::StringLiterals;

// Sidebar order: Sale (POS), Returns, Inventory, Barcode Stickers, Suppliers, Customers,
// Purchase Orders, Purchase Returns, Reports, Store Setup, Backup & Restore, Users & Permissions.
const QList<ScreenEntry> &screen_entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and does not depend on the order in which other files' statics are set up.
    static const QList<ScreenEntry> entries = {
        {u"Sale (POS)"_s, u"sales.create"_s,
         [](const User &user, const SidebarToggle &toggle) -> QWidget * {
             // The one factory that passes the toggle on; the others leave that parameter unnamed.
             // As in every entry, no parent is given, so the caller has to give the widget an
             // owner.
             return new SaleWindow(user, toggle);
         }},
        {u"Returns"_s, u"returns.process"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new ReturnsWindow(user);
         }},
        {u"Inventory"_s, u"inventory.view"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new InventoryWindow(user);
         }},
        {u"Barcode Stickers"_s, u"inventory.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             // Needs the manage code where Inventory needs the view code, so a user holding just
             // inventory.view is offered Inventory without the stickers.
             return new BarcodeStickerWindow(user);
         }},
        {u"Suppliers"_s, u"suppliers.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new SuppliersWindow(user);
         }},
        {u"Customers"_s, u"customers.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new CustomersWindow(user);
         }},
        {u"Purchase Orders"_s, u"purchase_orders.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new PurchaseOrdersWindow(user);
         }},
        {u"Purchase Returns"_s, u"purchase_returns.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new PurchaseReturnsWindow(user);
         }},
        {u"Reports"_s, u"reports.view"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new ReportsWindow(user);
         }},
        {u"Store Setup"_s, u"store.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new StoreSettingsWindow(user);
         }},
        {u"Backup & Restore"_s, u"backup.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new BackupWindow(user);
         }},
        {u"Users & Permissions"_s, u"users.manage"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new UsersWindow(user);
         }},
    };
    return entries;
}
