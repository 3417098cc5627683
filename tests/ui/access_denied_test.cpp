// A right taken away after a screen was opened: every action that re-checks it refuses with the
// same box, and goes no further.
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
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

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{

struct RefusedAction {
    const char *name;
    QString code;
    std::function<std::unique_ptr<QWidget>(const User &)> open;
    std::function<void(QWidget &)> act;
    QString refused; // what the box says the user may no longer do
};

template <class Screen> std::function<std::unique_ptr<QWidget>(const User &)> screen()
{
    return [](const User &u) { return std::make_unique<Screen>(u); };
}

template <class Screen> std::function<void(QWidget &)> run(void (Screen::*action)())
{
    return [action](QWidget &w) { (static_cast<Screen &>(w).*action)(); };
}

const std::vector<RefusedAction> &cases()
{
    static const std::vector<RefusedAction> all{
        {"add product", u"inventory.manage"_s, screen<InventoryWindow>(),
         run(&InventoryWindow::add_product), u"manage the inventory"_s},
        {"add category", u"inventory.manage"_s, screen<InventoryWindow>(),
         run(&InventoryWindow::add_category), u"manage the inventory"_s},
        {"adjust stock", u"inventory.adjust"_s, screen<InventoryWindow>(),
         run(&InventoryWindow::adjust_stock), u"adjust stock"_s},
        {"sticker PDF", u"inventory.manage"_s, screen<BarcodeStickerWindow>(),
         run(&BarcodeStickerWindow::generate_pdf), u"make barcode stickers"_s},
        {"add supplier", u"suppliers.manage"_s, screen<SuppliersWindow>(),
         run(&SuppliersWindow::add_supplier), u"manage suppliers"_s},
        {"supplier import", u"suppliers.manage"_s, screen<SuppliersWindow>(),
         run(&SuppliersWindow::open_bulk_import), u"manage suppliers"_s},
        {"add customer", u"customers.manage"_s, screen<CustomersWindow>(),
         run(&CustomersWindow::add_customer), u"manage customers"_s},
        {"new purchase order", u"purchase_orders.manage"_s, screen<PurchaseOrdersWindow>(),
         run(&PurchaseOrdersWindow::create_po), u"manage purchase orders"_s},
        {"new purchase return", u"purchase_returns.manage"_s, screen<PurchaseReturnsWindow>(),
         run(&PurchaseReturnsWindow::create_return), u"manage purchase returns"_s},
        {"sales return", u"returns.process"_s, screen<ReturnsWindow>(),
         run(&ReturnsWindow::process_return), u"process returns"_s},
        {"store setup", u"store.manage"_s, screen<StoreSettingsWindow>(),
         run(&StoreSettingsWindow::save_settings), u"change the store setup"_s},
        {"add user", u"users.manage"_s, screen<UsersWindow>(), run(&UsersWindow::add_user),
         u"manage users"_s},
        {"backup", u"backup.manage"_s, screen<BackupWindow>(), run(&BackupWindow::do_backup),
         u"back up or restore"_s},
        {"shift", u"sales.create"_s,
         [](const User &u) { return std::make_unique<SaleWindow>(u, std::function<void()>{}); },
         run(&SaleWindow::toggle_shift), u"open or close a shift"_s},
    };
    return all;
}

class AccessDenied : public UiTest
{
};

TEST_F(AccessDenied, EveryScreenRefusesWithTheSameBox)
{
    for (const RefusedAction &c : cases()) {
        SCOPED_TRACE(c.name);
        // Both inventory rights, so that the screen shows its buttons for either case.
        const User user = make_user(QString::fromUtf8(c.name), u"manager"_s,
                                    {c.code, u"inventory.view"_s, u"inventory.adjust"_s});
        const auto w = c.open(user);
        {
            auto s = get_session();
            auto st = s.prepare("DELETE FROM user_permissions WHERE user_id = ?");
            dbmap::bind_all(st, user.id);
            st.exec();
            s.commit();
        }
        prompts.calls.clear();
        c.act(*w);
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.last().kind, u"warning"_s);
        EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
        EXPECT_EQ(prompts.last().text, u"You no longer have permission to %1."_s.arg(c.refused));
    }
}

} // namespace
