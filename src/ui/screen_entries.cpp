/*
 * Links each sidebar label to the permission it needs and to a factory for its screen. A factory
 * runs only when it is called, so building the list creates no window.
 */
#include "ui/screen_entries.h"

#include "ui/inventory_window.h"
#include "ui/reports_window.h"
#include "ui/returns_window.h"
#include "ui/sale_window.h"

using namespace Qt::StringLiterals;

// Sidebar order: Sale (POS), Returns, Inventory, Barcode Stickers, Suppliers, Customers,
// Purchase Orders, Purchase Returns, Reports, Store Setup, Backup & Restore, Users & Permissions.
const QList<ScreenEntry> &screen_entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The screens are created without a parent, and whoever calls a factory must take
    // ownership.
    static const QList<ScreenEntry> entries = {
        {u"Sale (POS)"_s, u"sales.create"_s,
         [](const User &user, const SidebarToggle &toggle) -> QWidget * {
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
        {u"Reports"_s, u"reports.view"_s,
         [](const User &user, const SidebarToggle &) -> QWidget * {
             return new ReportsWindow(user);
         }},
    };
    return entries;
}
