// Every screen and dialog fits a 1366 x 768 display: the main window with its sidebar shown needs
// at most 1366 x 720 on every screen of the sidebar, and every dialog at most as much, in both
// themes and with long names in the lists. Sizes are read from shown widgets only: the layout of
// a widget that was never shown has not been polished by the stylesheet yet.

#include "support/sale_test_data.h"
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "core/permissions.h"
#include "services/catalogue/bulk_import.h"
#include "ui/catalogue/product_dialog.h"
#include "ui/register/hold_sale_dialog.h"
#include "ui/register/split_payment_dialog.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/screen_entries.h"
#include "ui/widgets/bulk_import_dialog.h"
#include "ui/widgets/receipt_preview_dialog.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QTableView>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int MAX_WIDTH = 1366;
constexpr int MAX_HEIGHT = 720; // 768 less the room a taskbar and a title bar take

// The smallest size the widget's layout lets it take, as it stands now.
QSize smallest(const QWidget &w)
{
    return w.minimumSizeHint().expandedTo(w.minimumSize());
}

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

class ScreenFit : public UiTest
{
protected:
    void TearDown() override
    {
        qApp->setStyleSheet({});
        UiTest::TearDown();
    }

    // Records with long names in every list a screen or dialog shows.
    static void seed_long_names()
    {
        const QString long_name = u"Extra Large Family Pack of Assorted Chocolate Biscuits "
                                  u"with Hazelnut Cream Filling"_s;
        Category c;
        {
            auto s = get_session();
            c.name = u"Seasonal Gifts, Hampers and Party Supplies for Every Occasion"_s;
            dbmap::insert(s, c);
            Customer customer;
            customer.name =
                u"Mrs. Alexandra Catherine Montgomery-Wellington of Riverside Gardens"_s;
            customer.is_active = true;
            dbmap::insert(s, customer);
            Supplier supplier;
            supplier.name = u"Consolidated Wholesale Food and Household Distributors Limited"_s;
            supplier.is_active = true;
            dbmap::insert(s, supplier);
            Unit unit;
            unit.name = u"Carton of twenty-four bottles (returnable)"_s;
            unit.code = u"ctn24"_s;
            dbmap::insert(s, unit);
            StoreSettings settings;
            settings.id = 1;
            settings.address =
                u"Shop 14, Ground Floor, Riverside Shopping Arcade, 221 Harbour Road"_s;
            settings.city = u"North Riverside Municipality"_s;
            settings.country = u"United Republic of Somewhere"_s;
            dbmap::insert(s, settings);
            s.commit();
        }
        for (int i = 0; i < 30; ++i)
            add_product({.name = long_name + u" %1"_s.arg(i),
                         .barcode = u"98765432%1"_s.arg(i),
                         .price = 123456.78,
                         .discount = 12.5,
                         .category_id = c.id,
                         .tiers = {{12, 100000}}});
    }

    User make_admin()
    {
        QStringList all;
        for (const PermissionDef &p : PERMISSIONS())
            all << p.code;
        return make_user(u"Administrator of the Whole Shop"_s, u"admin"_s, all);
    }
};

} // namespace

// Each entry of the sidebar, opened with the sidebar visible, on a shown main window.
TEST_F(ScreenFit, EveryScreenFitsWithTheSidebarShown)
{
    seed_long_names();
    const User admin = make_admin();
    ASSERT_FALSE(screen_entries().isEmpty());
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        MainWindow window(admin, {}, screen_entries());
        window.show();
        settle();
        EXPECT_EQ(window.size(), QSize(1280, 760));
        for (const ScreenEntry &entry : screen_entries()) {
            SCOPED_TRACE(entry.label.toStdString());
            window.navigate_to(entry.factory, entry.label);
            if (!window.sidebar()->isVisible())
                window.toggle_sidebar(); // the sale screen hides it; its menu button shows it
            settle();
            ASSERT_TRUE(window.sidebar()->isVisible());
            ASSERT_TRUE(window.current_screen()->isVisible());
            const QSize min = smallest(window);
            EXPECT_LE(min.width(), MAX_WIDTH);
            EXPECT_LE(min.height(), MAX_HEIGHT);
            // Column captions show whole ("Permission Count", not "rmission Cou").
            for (const QTableView *table : window.current_screen()->findChildren<QTableView *>()) {
                const QHeaderView *header = table->horizontalHeader();
                if (!table->isVisible() || !header->isVisible())
                    continue;
                for (int c = 0; c < header->count(); ++c)
                    EXPECT_GE(header->sectionSize(c), header_caption_width(*header, c))
                        << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
        }
    }
}

// Each dialog, shown, with long names and many rows where it lists them.
TEST_F(ScreenFit, EveryDialogFitsWhenShown)
{
    seed_long_names();
    std::vector<VolumeTier> tiers;
    for (int i = 1; i <= 12; ++i)
        tiers.push_back({double(i * 5), 100.0 - i});
    const auto product = [] {
        auto s = get_session();
        return dbmap::select<Product>(s, "ORDER BY id LIMIT 1").front();
    }();
    QString receipt;
    for (int i = 0; i < 80; ++i)
        receipt += u"%1  Assorted Biscuits     2 Rs. 1,234.00\n"_s.arg(i + 1);

    struct Case {
        const char *what;
        std::function<std::unique_ptr<QDialog>()> make;
        QSize initial; // the size the dialog opens with, when one is described
    };
    const Case cases[] = {
        {"product editor, adding",
         [] { return std::make_unique<ProductDialog>(nullptr); }, QSize(480, 700)},
        {"product editor, editing with twelve tiers",
         [&] { return std::make_unique<ProductDialog>(nullptr, product, tiers); },
         QSize(480, 700)},
        {"split payment with eight rows",
         [] {
             auto d = std::make_unique<SplitPaymentDialog>(nullptr, 123456.78);
             for (int i = 0; i < 7; ++i)
                 d->add_row(u"card"_s, 10);
             return d;
         },
         QSize(480, 420)},
        {"held sales", [] { return std::make_unique<ResumeSaleDialog>(nullptr); }, QSize(600, 400)},
        {"receipt preview",
         [&] { return std::make_unique<ReceiptPreviewDialog>(nullptr, receipt, u"INV-1"_s); },
         QSize()},
        {"about", [] { return std::make_unique<AboutDialog>(nullptr); }, QSize(360, 300)},
        {"login", [] { return std::make_unique<LoginDialog>(nullptr); }, QSize(340, 560)},
        {"bulk import",
         [] {
             return std::make_unique<BulkImportDialog>(
                 nullptr, u"Bulk Import Products"_s, bulk_import::import_products_from_excel,
                 bulk_import::generate_products_template, u"Products_Import_Template.xlsx"_s);
         },
         QSize(480, 380)},
    };
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        apply_stylesheet(mode);
        for (const Case &c : cases) {
            SCOPED_TRACE(mode.toStdString() + ", " + c.what);
            const auto dialog = c.make();
            dialog->show();
            settle();
            const QSize min = smallest(*dialog);
            EXPECT_LE(min.width(), MAX_WIDTH);
            EXPECT_LE(min.height(), MAX_HEIGHT);
            if (c.initial.isValid()) {
                EXPECT_EQ(dialog->size(), c.initial);
            }
            // Its buttons lie inside the dialog as it opens.
            for (const QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
                const QRect in_dialog(box->mapTo(dialog.get(), QPoint(0, 0)), box->size());
                EXPECT_TRUE(dialog->rect().contains(in_dialog));
            }
            dialog->close();
        }
    }
}
