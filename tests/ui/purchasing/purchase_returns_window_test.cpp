/*
 * Drives the purchase returns window through its button and dialog, and checks that a return
 * lowers stock and is recorded both as a return and in the ledger, or leaves no trace when it is
 * refused. Callbacks queued in prompts.dialogs fill in the dialog when the click opens it, and
 * prompts then holds the messages that followed. The tests refer to suppliers and products by
 * fixed ids, which come from the order in which add_catalogue() inserts them.
 */
#include "support/purchasing_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "ui/purchasing/create_purchase_return_dialog.h"
#include "ui/purchasing/purchase_returns_window.h"
#include "ui/widgets/product_picker.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;
using namespace purchasing_test;

namespace {

void press_ok(QDialog &d) { d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click(); }

} // namespace

// Fixture with a user who holds the returns grant and a window that each test opens for itself.
class PurchaseReturnsWindowTest : public UiTest {
protected:
    User user;
    std::unique_ptr<PurchaseReturnsWindow> w;

    void SetUp() override
    {
        UiTest::SetUp();
        user = make_user(u"Kim"_s, u"manager"_s, {u"purchase_returns.manage"_s});
    }
    void TearDown() override
    {
        // Destroyed ahead of the base teardown, so the window is gone before its surroundings are.
        w.reset();
        UiTest::TearDown();
    }

    void open() { w = std::make_unique<PurchaseReturnsWindow>(user); }

    // Fills an empty database, so Zeta is supplier 1, Tea is product 1 and Jam is product 2. Zeta
    // goes in before Acme and Tea before Jam so that a list sorted by name differs from one in
    // order of entry. The inactive supplier and product must not be offered.
    void add_catalogue()
    {
        for (const auto &[name, active] :
             {std::pair{u"Zeta"_s, true}, {u"Acme"_s, true}, {u"Old"_s, false}}) {
            Supplier s;
            s.name = name;
            s.is_active = active;
            insert_row(s);
        }
        Product tea;
        tea.cost_price = 3;
        tea.stock_qty = 2;
        insert_product(u"T1"_s, u"Tea"_s, tea);
        Product jam;
        jam.cost_price = 4;
        insert_product(u"J1"_s, u"Jam"_s, jam);
        Product off;
        off.is_active = false;
        insert_product(u"X"_s, u"Off"_s, off);
    }
};

// Suppliers are checked before products: with neither present, only the missing supplier is named.
// No dialog opens in either case.
TEST_F(PurchaseReturnsWindowTest, NothingToReturnFromOrTo)
{
    open();
    button(*w, u"Return Stock to Supplier"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"No Suppliers"_s);
    EXPECT_EQ(prompts.last().text, u"Add a supplier first."_s);
    Supplier s;
    s.name = u"Acme"_s;
    insert_row(s);
    button(*w, u"Return Stock to Supplier"_s)->click();
    EXPECT_EQ(prompts.last().title, u"No Products"_s);
    EXPECT_EQ(prompts.last().text, u"No active products available."_s);
    EXPECT_TRUE(prompts.of_kind(u"exec"_s).empty());
}

// Returns 5 of a product with 2 in stock, which is allowed and leaves 2 - 5 = -3. The table's
// total is 5 x 3.00 = 15.00.
TEST_F(PurchaseReturnsWindowTest, AReturnCanTakeStockNegativeAndIsListed)
{
    add_catalogue();
    open();
    EXPECT_EQ(headers(w->table()), (QStringList{u"Supplier"_s, u"Product"_s, u"Qty"_s,
                                                u"Unit Cost"_s, u"Total"_s, u"Date"_s}));
    prompts.dialogs.push_back([](QDialog &d) {
        auto &r = dynamic_cast<CreatePurchaseReturnDialog &>(d);
        EXPECT_EQ(d.windowTitle(), u"Return Stock to Supplier"_s);
        EXPECT_TRUE(no_session_open());
        EXPECT_EQ(form_rows(d), (QStringList{u"Supplier"_s, u"Product"_s, u"Quantity"_s,
                                               u"Unit Cost"_s, u"Reason"_s}));
        EXPECT_EQ(combo_items(form_field<QComboBox>(d, u"Supplier"_s)),
                  (QStringList{u"Acme"_s, u"Zeta"_s}));
        EXPECT_EQ(combo_items(r.product_combo()), (QStringList{u"Jam (J1)"_s, u"Tea (T1)"_s}));
        // Jam comes first by name, so its cost of 4 is the starting value.
        EXPECT_EQ(form_field<QDoubleSpinBox>(d, u"Unit Cost"_s)->value(), 4.0);
        EXPECT_EQ(form_field<QDoubleSpinBox>(d, u"Quantity"_s)->value(), 1.0);
        expect_dialog_fits(d);
        choose(d, u"Supplier"_s, u"Zeta"_s);
        // Set only to be overwritten: choosing Tea replaces the 99 with Tea's cost of 3, which is
        // then what gets saved.
        set_value(d, u"Unit Cost"_s, 99);
        choose(d, u"Product"_s, u"Tea (T1)"_s);
        EXPECT_EQ(form_field<QDoubleSpinBox>(d, u"Unit Cost"_s)->value(), 3.0);
        set_value(d, u"Quantity"_s, 5);
        // A reason of spaces alone counts as none. The return stores null, and the ledger note
        // falls back to "purchase return".
        set_text(d, u"Reason"_s, u"   "_s);
        press_ok(d);
    });
    button(*w, u"Return Stock to Supplier"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Return Recorded"_s);
    EXPECT_EQ(prompts.last().text, u"Purchase return recorded and stock updated."_s);
    EXPECT_EQ(load_product(1).stock_qty, -3.0);
    // A return leaves the product's cost as it was.
    EXPECT_EQ(load_product(1).cost_price, 3.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger WHERE product_id = 1 AND "
                    "change_qty = -5 AND reason = 'purchase_return' AND reference_id IS NULL "
                    "AND notes = 'purchase return'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_returns WHERE supplier_id = 1 AND "
                    "product_id = 1 AND qty = 5 AND unit_cost = 3 AND reason IS NULL AND "
                    "po_id IS NULL AND created_by_id = " + std::to_string(user.id)),
              1);
    ASSERT_EQ(w->table()->model()->rowCount(), 1);
    const QStringList row = table_row(w->table(), 0);
    EXPECT_EQ(row.mid(0, 5), (QStringList{u"Zeta"_s, u"Tea"_s, u"5"_s, u"Rs. 3.00"_s,
                                          u"Rs. 15.00"_s}));
    // The date depends on the clock, so only the length of its text is checked.
    EXPECT_EQ(row[5].size(), 16);
}

// Three ways for a return to come to nothing: a quantity of 0, a write the database refuses and a
// missing grant.
TEST_F(PurchaseReturnsWindowTest, ZeroQuantityFailedWritesAndGrants)
{
    add_catalogue();
    open();
    prompts.dialogs.push_back([](QDialog &d) {
        // The check comes after OK has closed the dialog, so the entry is lost and the user has to
        // start again.
        set_value(d, u"Quantity"_s, 0);
        press_ok(d);
    });
    button(*w, u"Return Stock to Supplier"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Invalid Quantity"_s);
    EXPECT_EQ(prompts.last().text, u"Quantity must be greater than zero."_s);
    EXPECT_EQ(prompts.of_kind(u"exec"_s).size(), 1u); // not shown again

    {
        auto s = get_session();
        // Makes the insert of the return fail with a known text. The ledger and stock checks that
        // follow then show that no part of the return is kept, whichever part is written first.
        s.exec("CREATE TRIGGER closed BEFORE INSERT ON purchase_returns "
               "BEGIN SELECT RAISE(ABORT, 'returns are closed'); END");
        s.commit();
    }
    prompts.dialogs.push_back([](QDialog &d) {
        set_text(d, u"Reason"_s, u" damaged "_s);
        press_ok(d);
    });
    button(*w, u"Return Stock to Supplier"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not record return: returns are closed"_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
    // Product 2 is Jam, which the dialog had chosen by default.
    EXPECT_EQ(load_product(2).stock_qty, 0.0);

    {
        auto s = get_session();
        // The window is already open, so the refusal shows that the grant is looked up at the
        // click. The single call recorded means the dialog never appeared.
        s.exec("DELETE FROM user_permissions");
        s.commit();
    }
    prompts.calls.clear();
    button(*w, u"Return Stock to Supplier"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
    EXPECT_TRUE(prompts.all_used());
}
