// Every screen and dialog fits a 1366 x 768 display: the main window with its sidebar shown needs
// at most 1366 x 720 on every screen of the sidebar, and every dialog at most as much, in both
// themes and with long names in the lists. Sizes are read from shown widgets only: the layout of
// a widget that was never shown has not been polished by the stylesheet yet.

#include "support/sale_test_data.h"
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "services/purchasing/purchase_returns.h"
#include "services/purchasing/purchasing.h"
#include "services/register/checkout.h"
#include "services/register/held_sales.h"
#include "services/register/shifts.h"
#include "ui/customers/returns_window.h"
#include "ui/register/sale_window.h"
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
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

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

namespace
{

// 200 characters, as typed: words and an ampersand, nothing a screen may shorten on its own.
QString long_text(const QString &start)
{
    QString text = start + u" & "_s;
    while (text.size() < 200)
        text += u"Longer Name "_s;
    text.truncate(200);
    if (text.endsWith(u' '))
        text[199] = u'N';
    return text;
}

// The widest and tallest a dialog or window may be on a 1366 x 768 display, and where its
// buttons must lie.
// (The main window opens at its own described size, 1280 x 760, and may be made smaller: for it
// only the smallest size counts.)
void expect_fits(QWidget &w, const std::string &what, bool as_opened = true)
{
    SCOPED_TRACE(what);
    const QSize min = smallest(w);
    EXPECT_LE(min.width(), MAX_WIDTH);
    EXPECT_LE(min.height(), MAX_HEIGHT);
    if (as_opened) {
        EXPECT_LE(w.width(), MAX_WIDTH);
        EXPECT_LE(w.height(), MAX_HEIGHT);
    }
    for (const QDialogButtonBox *box : w.findChildren<QDialogButtonBox *>()) {
        if (!box->isVisible())
            continue;
        const QRect in_window(box->mapTo(&w, QPoint(0, 0)), box->size());
        EXPECT_TRUE(w.rect().contains(in_window)) << "buttons off the window";
    }
}

// Codes, dates, times and amounts in the tables show whole (names in the stretched column may
// give way): the text fits its column with Qt's margins.
void expect_values_whole(QWidget &root, const std::string &what)
{
    static const QRegularExpression value(
        u"^((Rs\\. |\\$)?-?[0-9][0-9,.]*|\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d(:\\d\\d)?)?|"
        u"(PO|INV)-[0-9A-Za-z-]+)$"_s);
    for (QTableView *table : root.findChildren<QTableView *>()) {
        if (!table->isVisible() || !table->model())
            continue;
        const QHeaderView *header = table->horizontalHeader();
        const QFontMetrics metrics = table->fontMetrics();
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            if (header->sectionResizeMode(c) == QHeaderView::Stretch || table->isColumnHidden(c))
                continue;
            for (int r = 0; r < std::min(table->model()->rowCount(), 20); ++r) {
                const QString text = table->model()->index(r, c).data().toString();
                if (!value.match(text).hasMatch())
                    continue;
                // Whole even in a selected row: Qt's 3 px margins and the 6 px padding a side.
                EXPECT_LE(metrics.horizontalAdvance(text) + 2 * 3 + 2 * 6, table->columnWidth(c))
                    << what << ": \"" << text.toStdString() << "\" cut in column "
                    << table->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
        }
    }
}

// Buttons of a widget worth pressing to reach its dialogs: visible, enabled, outside the
// OK/Cancel boxes; those that remove or cancel come last so the others still find their data.
std::vector<QPointer<QPushButton>> buttons_to_press(QWidget &root)
{
    std::vector<QPointer<QPushButton>> first, last;
    for (QPushButton *b : root.findChildren<QPushButton *>()) {
        const auto *box = qobject_cast<QDialogButtonBox *>(b->parent());
        if (!b->isVisible() || !b->isEnabled() ||
            (box && box->buttonRole(b) != QDialogButtonBox::ActionRole))
            continue;
        const QString text = b->text().toLower();
        const bool destructive = text.contains(u"complete"_s) || text.contains(u"print"_s) ||
                                 text.contains(u"cancel"_s) || text.contains(u"delete"_s) ||
                                 text.contains(u"remove"_s) || text.contains(u"clear"_s) ||
                                 text.contains(u"deactivate"_s) || text.contains(u"void"_s) ||
                                 text.contains(u"restore"_s) || text.contains(u"logout"_s);
        (destructive ? last : first).emplace_back(b);
    }
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// Opens what a click on a table's last row opens (details, editors): the last, since the first
// is often the user's own account, which asks before anything opens.
void press_rows(QWidget &root)
{
    for (QTableView *table : root.findChildren<QTableView *>()) {
        if (!table->isVisible() || !table->model() || table->model()->rowCount() == 0)
            continue;
        const int row = table->model()->rowCount() - 1;
        const QModelIndex first = table->model()->index(row, 0);
        table->setCurrentIndex(first);
        table->selectRow(row);
        Q_EMIT table->clicked(first);
        Q_EMIT table->doubleClicked(first);
    }
}

} // namespace

// With every named thing at 200 characters (product, category, unit, supplier, customer, user,
// store) and records of each kind, every screen and every dialog a click on a screen opens (and
// the dialogs those open) fits 1366 x 768 in both themes.
TEST_F(ScreenFit, EveryScreenAndTheDialogsItOpensFitWith200CharacterNames)
{
    {
        QFile name(app_path(u"store_name.txt"_s));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write(long_text(u"Store"_s).toUtf8() + "\n");
    }
    set_app_dir_override(app_path(QString()));
    ASSERT_EQ(get_store_name().size(), 200);

    QStringList all;
    for (const PermissionDef &p : PERMISSIONS())
        all << p.code;
    const User admin = make_user(long_text(u"Administrator"_s), u"admin"_s, all);
    make_user(long_text(u"Cashier"_s), u"cashier"_s, role_template_codes(u"cashier"_s));
    int64_t supplier_id = 0, customer_id = 0;
    {
        auto s = get_session();
        StoreSettings settings;
        settings.id = 1;
        settings.address = long_text(u"Address"_s);
        settings.city = long_text(u"City"_s);
        settings.country = long_text(u"Country"_s);
        settings.phone = u"042-111-222-333"_s;
        settings.email = long_text(u"mail"_s);
        dbmap::insert(s, settings);
        Customer customer;
        customer.name = long_text(u"Customer"_s);
        customer.address = long_text(u"Customer address"_s);
        customer.is_active = true;
        dbmap::insert(s, customer);
        customer_id = customer.id;
        Supplier supplier;
        supplier.name = long_text(u"Supplier"_s);
        supplier.contact_person = long_text(u"Contact"_s);
        supplier.is_active = true;
        dbmap::insert(s, supplier);
        supplier_id = supplier.id;
        Unit unit;
        unit.name = long_text(u"Unit"_s);
        unit.code = long_text(u"code"_s).left(20);
        dbmap::insert(s, unit);
        s.commit();
    }
    const int64_t category = add_category(long_text(u"Category"_s));
    const int64_t product_id = add_product({.name = long_text(u"Product"_s),
                                            .barcode = u"4000000000013"_s,
                                            .price = 1000000,
                                            .stock = 2,
                                            .reorder = 5,
                                            .category_id = category,
                                            .sku = long_text(u"SKU"_s).left(60)});
    const ProductSnapshot snapshot = [&] {
        auto s = get_session();
        return make_snapshot(*dbmap::find<Product>(s, product_id), {});
    }();
    {
        CheckoutInput in;
        in.lines = {CartLine(snapshot, 1)};
        in.totals = compute_totals(in.lines, 0);
        in.cashier_id = admin.id;
        in.cashier_name = admin.name;
        in.customer_id = customer_id;
        in.customer_name = long_text(u"Customer"_s);
        in.tenders = {{u"cash"_s, in.totals.total_payable}};
        in.notes = long_text(u"Comment"_s);
        ASSERT_TRUE(record_checkout(in, 0, QDateTime(QDate(2026, 1, 2), QTime(10, 0))).recorded());
    }
    purchasing::create_order(supplier_id, long_text(u"Notes"_s),
                             {{product_id, {}, 1000000, 1000000}}, admin.id);
    purchase_returns::record_return(supplier_id, product_id, 1, 1000000, long_text(u"Reason"_s),
                                    admin.id);
    hold_cart(admin.id, long_text(u"Held"_s), 0, {CartLine(snapshot, 1)});
    const int64_t shift = open_shift(admin.id, 1000000);
    (void)shift;

    prompts.cancel_unscripted = true;
    int depth = 0;
    std::vector<std::string> dialogs_seen;
    std::function<void(QDialog &)> probe_dialog = [&](QDialog &d) {
        d.show();
        settle();
        dialogs_seen.push_back(d.windowTitle().toStdString());
        expect_fits(d, "dialog \"" + d.windowTitle().toStdString() + "\"");
        expect_values_whole(d, d.windowTitle().toStdString());
        if (depth < 2) {
            ++depth;
            press_rows(d);
            for (const auto &b : buttons_to_press(d))
                if (b && b->isVisible() && d.isVisible())
                    b->click();
            --depth;
        }
        d.reject();
    };
    prompts.any_dialog = probe_dialog;

    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        MainWindow window(admin, {}, screen_entries());
        window.show();
        settle();
        for (const ScreenEntry &entry : screen_entries()) {
            SCOPED_TRACE(entry.label.toStdString());
            {
                // What an earlier screen's buttons deactivated or cancelled comes back.
                auto s = get_session();
                s.exec("UPDATE products SET is_active = 1");
                s.exec("UPDATE suppliers SET is_active = 1");
                s.exec("UPDATE customers SET is_active = 1");
                s.exec("UPDATE users SET is_active = 1");
                s.exec("UPDATE purchase_orders SET status = 'ordered'");
                s.commit();
            }
            window.navigate_to(entry.factory, entry.label);
            if (!window.sidebar()->isVisible())
                window.toggle_sidebar(); // the sale screen hides it; its menu button shows it
            settle();
            QWidget *screen = window.current_screen();
            expect_fits(window, "screen", false);
            // The Returns screen lists sales once it has something to search for.
            if (auto *returns = qobject_cast<ReturnsWindow *>(screen))
                returns->search_field()->setText(u"INV"_s);
            const auto press_all = [&] {
                expect_values_whole(*screen, entry.label.toStdString());
                press_rows(*screen);
                for (const auto &b : buttons_to_press(*screen)) {
                    if (b && b->isVisible() && window.current_screen() == screen) {
                        b->click();
                        settle();
                    }
                }
                press_rows(*screen);
                settle();
                expect_values_whole(*screen, entry.label.toStdString() + ", after its buttons");
            };
            const auto tab_widgets = screen->findChildren<QTabWidget *>();
            if (tab_widgets.isEmpty()) {
                press_all();
            }
            for (QTabWidget *tabs : tab_widgets) {
                for (int t = 0; t < tabs->count(); ++t) {
                    tabs->setCurrentIndex(t);
                    settle();
                    press_all();
                }
            }
            // The register again with a line in the cart: payment and holding need one.
            if (auto *sale = qobject_cast<SaleWindow *>(screen)) {
                sale->add_product_id_to_cart(product_id);
                press_all();
            }
            expect_fits(window, "screen after its buttons", false);
        }
    }
    // The walk reached the dialogs that list the long names.
    for (const char *title :
         {"Create Purchase Order", "Add Line Item", "Receive Stock", "Return Stock to Supplier",
          "Edit User", "Add User", "Take Payment", "Held Sales", "Close Shift", "Edit Product",
          "Edit Customer", "Edit Supplier", "Invoice Detail", "Purchase Order Detail",
          "Receipt Preview", "Z Report"}) {
        EXPECT_TRUE(std::find(dialogs_seen.begin(), dialogs_seen.end(), title) !=
                    dialogs_seen.end())
            << title << " was not reached";
    }
}

// In the window's opening size (1280 pixels wide, so on a 1366-pixel display too), with the
// sidebar shown, the Reports screen shows all ten tabs at once (no scroll arrows hiding the last
// ones), in both themes.
TEST_F(ScreenFit, EveryReportTabShowsInTheOpeningSizeWithTheSidebar)
{
    const User admin = make_admin();
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        MainWindow window(admin, {}, screen_entries());
        window.show();
        settle();
        for (const ScreenEntry &entry : screen_entries())
            if (entry.label == u"Reports"_s)
                window.navigate_to(entry.factory, entry.label);
        settle();
        ASSERT_TRUE(window.sidebar()->isVisible());
        auto *tabs = window.current_screen()->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 10);
        const QTabBar *bar = tabs->tabBar();
        int needed = 0;
        for (int i = 0; i < bar->count(); ++i)
            needed += bar->tabRect(i).width();
        EXPECT_LE(needed, bar->width());
    }
}
