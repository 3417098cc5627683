#include "ui/screen_entries.h"

using namespace Qt::StringLiterals;

// Sidebar order: Sale (POS), Returns, Inventory, Barcode Stickers, Suppliers, Customers,
// Purchase Orders, Purchase Returns, Reports, Store Setup, Backup & Restore, Users & Permissions.
const QList<ScreenEntry> &screen_entries()
{
    static const QList<ScreenEntry> entries = {
    };
    return entries;
}
