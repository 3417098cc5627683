// Every failed write is reported in a critical box and leaves nothing half-written; every gated
// action checks its right again when it runs; no session stays open while the user is asked.

#include "support/inventory_test_helpers.h"
#include "support/sale_screen_fixture.h"

#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "core/theme_prefs.h"
#include "services/register/held_sales.h"
#include "ui/catalogue/inventory_window.h"
#include "ui/register/hold_sale_dialog.h"
#include "ui/shell/login_loop.h"
#include "ui/widgets/action.h"

#include <SQLiteCpp/Database.h>

#include <QDialogButtonBox>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace
{

const QString READ_ONLY = u"attempt to write a readonly database"_s;

// Every write on the program's connection fails from here on, reads still work.
void refuse_writes()
{
    db_connection().exec("PRAGMA query_only = 1");
}
void allow_writes()
{
    db_connection().exec("PRAGMA query_only = 0");
}

int64_t rows(const char *table)
{
    auto s = get_session();
    return *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table);
}

int open_session_reports = 0;

} // namespace

class WriteFailureTest : public SaleScreenTest
{
protected:
    void expect_critical(const QString &text)
    {
        ASSERT_FALSE(prompts.calls.empty());
        EXPECT_EQ(prompts.last().kind, u"critical"_s);
        EXPECT_EQ(prompts.last().title, u"Error"_s);
        EXPECT_EQ(prompts.last().text, text);
    }
};

TEST_F(WriteFailureTest, SaleScreenWritesThatFailAreReportedAndKeepNothing)
{
    const int64_t tea = add_product({.name = u"Tea"_s, .barcode = u"T"_s, .price = 10});
    hold_cart(1, u"kept"_s, 0.0, {CartLine(make_snapshot(load_product(tea), {}), 2)});
    open();
    scan(u"T"_s);
    refuse_writes();

    // Hold: the cart stays for another try.
    prompts.texts.push_back(u"Table 4"_s);
    QTest::mouseClick(window->payment_panel()->save_button(), Qt::LeftButton);
    expect_critical(u"Could not hold sale: "_s + READ_ONLY);
    EXPECT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(rows("held_sales"), 1);

    // Resume: the held sale is kept and the cart is as it was.
    prompts.questions.push_back(true); // replace the cart
    prompts.dialogs.push_back([](QDialog &d) {
        auto &dialog = dynamic_cast<ResumeSaleDialog &>(d);
        EXPECT_EQ(open_session_count(), 0);
        dialog.table()->setCurrentCell(0, 0);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    });
    QTest::mouseClick(window->top_bar()->held_sales_button(), Qt::LeftButton);
    expect_critical(u"Could not resume held sale: "_s + READ_ONLY);
    EXPECT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(window->cart()[0].qty, 1.0);
    EXPECT_EQ(rows("held_sales"), 1);
    EXPECT_EQ(rows("held_sale_items"), 1);

    // Delete in the held-sales dialog: the sale stays listed.
    {
        ResumeSaleDialog dialog(window.get());
        dialog.table()->setCurrentCell(0, 0);
        prompts.questions.push_back(true);
        for (auto *b : dialog.findChildren<QPushButton *>())
            if (b->text() == u"Delete Selected"_s)
                b->click();
        expect_critical(u"Could not delete held sale: "_s + READ_ONLY);
        EXPECT_EQ(dialog.table()->rowCount(), 1);
        EXPECT_EQ(rows("held_sale_items"), 1);
    }

    // Theme toggle: the theme stays as it was.
    const QString style = qApp->styleSheet();
    const QString caption = window->top_bar()->theme_button()->text();
    window->top_bar()->theme_button()->click();
    EXPECT_TRUE(prompts.last().text.startsWith(u"Could not save theme: "_s))
        << prompts.last().text.toStdString();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(qApp->styleSheet(), style);
    EXPECT_EQ(window->top_bar()->theme_button()->text(), caption);
    allow_writes();
    EXPECT_EQ(get_theme_mode(), u"dark"_s);

    // Add a customer from the register: back on walk-in, not on the add-new entry.
    refuse_writes();
    QComboBox *picker = window->payment_panel()->customer_combo();
    prompts.texts.push_back(u"Anna"_s);
    prompts.texts.push_back(u""_s);
    picker->setCurrentIndex(picker->count() - 1);
    expect_critical(u"Could not add customer: "_s + READ_ONLY);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(window->_current_customer().name, u"Walk-in Customer"_s);
    EXPECT_FALSE(window->_current_customer().id);
    EXPECT_EQ(rows("customers"), 0);
    allow_writes();
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(WriteFailureTest, DiscountIsRefusedWithoutTheRightButAResumedOneComesBack)
{
    const int64_t tea = add_product({.name = u"Tea"_s, .barcode = u"T"_s, .price = 10});
    hold_cart(1, {}, 12.5, {CartLine(make_snapshot(load_product(tea), {}), 1)});
    open({u"sales.create"_s});
    scan(u"T"_s);
    window->payment_panel()->overall_discount_input()->setValue(30);
    EXPECT_EQ(window->overall_discount_pct(), 0.0);
    EXPECT_EQ(window->payment_panel()->overall_discount_input()->value(), 0.0);

    prompts.questions.push_back(true);
    prompts.dialogs.push_back([](QDialog &d) {
        auto &dialog = dynamic_cast<ResumeSaleDialog &>(d);
        dialog.table()->setCurrentCell(0, 0);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    });
    QTest::mouseClick(window->top_bar()->held_sales_button(), Qt::LeftButton);
    EXPECT_EQ(window->overall_discount_pct(), 12.5);
}

class InventoryWriteFailureTest : public UiTest
{
};

// The editor is shown with no session open, and a save that fails on a full disk, or after
// SQLite ended the transaction by itself, shows its error box and keeps the product as it was.
TEST_F(InventoryWriteFailureTest, ProductEditorReportsAFullDisk)
{
    const Product p = insert_product(u"E1"_s, u"Old name"_s);
    InventoryWindow w(
        make_user(u"Kim"_s, u"manager"_s, {u"inventory.view"_s, u"inventory.manage"_s}));
    struct Case {
        const char *what;
        std::function<void()> break_disk;
        QString name;
        QString error;
    };
    const Case cases[] = {
        {"full disk",
         [] {
             const auto pages = db_connection().execAndGet("PRAGMA page_count").getInt64();
             db_connection().exec("PRAGMA max_page_count = " + std::to_string(pages));
         },
         QString(20000, u'n'), u"database or disk is full"_s},
        {"transaction ended by SQLite",
         [] {
             db_connection().exec("CREATE TEMP TRIGGER io_error BEFORE UPDATE ON products BEGIN "
                                  "SELECT RAISE(ROLLBACK, 'disk I/O error'); END");
         },
         u"New name"_s, u"disk I/O error"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompts.calls.clear();
        c.break_disk();
        w.products_table()->setCurrentIndex(w.products_table()->model()->index(0, 2));
        prompts.dialogs.push_back([&c](QDialog &d) {
            EXPECT_EQ(open_session_count(), 0); // nothing is held while the editor waits
            set_text(d, u"Name"_s, c.name);
            press_save(d);
        });
        w.edit_product();
        ASSERT_EQ(prompts.calls.size(), 2u);
        EXPECT_EQ(prompts.last().kind, u"critical"_s);
        EXPECT_EQ(prompts.last().text, u"Could not update product: "_s + c.error);
        EXPECT_EQ(load_product(p.id).name, u"Old name"_s);
        EXPECT_EQ(open_session_count(), 0);
        close_db_connection(); // the next case starts from a sound connection
    }
}

// An action that the buttons hide from a user does nothing when it is called all the same.
TEST_F(InventoryWriteFailureTest, GatedActionsCheckTheirRightWhenTheyRun)
{
    const Product p = insert_product(u"P1"_s, u"Soap"_s);
    insert_row(Category{0, u"Soaps"_s});
    insert_row(Unit{0, u"Piece"_s, u"pc"_s});
    struct Case {
        const char *what;
        QStringList codes;
        void (InventoryWindow::*action)();
    };
    const QString view = u"inventory.view"_s, manage = u"inventory.manage"_s,
                  adjust = u"inventory.adjust"_s;
    const Case cases[] = {
        {"adjust stock", {view, manage}, &InventoryWindow::adjust_stock},
        {"add product", {view, adjust}, &InventoryWindow::add_product},
        {"edit product", {view, adjust}, &InventoryWindow::edit_product},
        {"deactivate product", {view, adjust}, &InventoryWindow::deactivate_product},
        {"add category", {view}, &InventoryWindow::add_category},
        {"rename category", {view}, &InventoryWindow::rename_category},
        {"add unit", {view}, &InventoryWindow::add_unit},
        {"edit unit", {view}, &InventoryWindow::edit_unit},
        {"delete unit", {view}, &InventoryWindow::delete_unit},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InventoryWindow w(make_user(u"User %1"_s.arg(++n), u"cashier"_s, c.codes));
        for (QTableView *table : w.findChildren<QTableView *>())
            if (table->model()->rowCount() > 0)
                table->setCurrentIndex(table->model()->index(0, 0));
        (w.*c.action)();
        EXPECT_TRUE(prompts.calls.empty());
        EXPECT_EQ(load_product(p.id).stock_qty, p.stock_qty);
        EXPECT_TRUE(load_product(p.id).is_active.value_or(false));
        EXPECT_EQ(rows("products"), 1);
        EXPECT_EQ(rows("categories"), 1);
        EXPECT_EQ(rows("units"), 1);
        EXPECT_EQ(rows("inventory_ledger"), 0);
    }
}

class SessionRuleTest : public UiTest
{
};

// A session still open when an action begins or a box is about to wait is reported loudly.
TEST_F(SessionRuleTest, ActionOrDialogWithASessionOpenIsReported)
{
    const auto previous = set_open_session_handler([](const char *) { ++open_session_reports; });
    open_session_reports = 0;
    int ran = 0;
    auto action = guarded("test action", [&ran] { ++ran; });
    action();
    EXPECT_EQ(open_session_reports, 0);
    {
        auto s = get_session();
        action();
        prompter().information(nullptr, u"T"_s, u"x"_s);
    }
    EXPECT_EQ(open_session_reports, 2);
    EXPECT_EQ(ran, 2); // the action still runs: the report is the point
    set_open_session_handler(previous);
}

TEST_F(SessionRuleTest, StartUpRefusalsShowABoxAndEndWithStatusOne)
{
    EXPECT_EQ(report_already_running(u"/shop/pos"_s), 1);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Already Running"_s);
    EXPECT_EQ(prompts.last().text, already_running_text(u"/shop/pos"_s));
    EXPECT_TRUE(prompts.last().text.contains(u"already running in this folder:\n/shop/pos"_s));

    EXPECT_EQ(report_startup_failure(u"file is not a database"_s), 1);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Start-up Failed"_s);
    EXPECT_EQ(prompts.last().text, u"Start-up failed: file is not a database"_s);
}
