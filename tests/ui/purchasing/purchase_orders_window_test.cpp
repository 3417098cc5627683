/*
 * Drives the purchase orders window through its own buttons and dialogs against a test database,
 * then checks the prompts raised, the table shown and the rows written. Each test queues callbacks
 * in prompts.dialogs before the click that opens a dialog, and reads back from prompts.calls what
 * was raised. A dialog opened from inside another has its callback pushed to the front, ahead of
 * those waiting for later dialogs. Data is set up through the mapper, the purchasing service or
 * plain SQL, so a failure can be placed in the window or below it.
 */
#include "support/purchasing_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/database/session.h"
#include "services/purchasing/purchasing.h"
#include "ui/purchasing/add_po_item_dialog.h"
#include "ui/purchasing/create_po_dialog.h"
#include "ui/purchasing/purchase_orders_window.h"
#include "ui/purchasing/receive_po_dialog.h"
#include "ui/widgets/product_picker.h"

#include <SQLiteCpp/Database.h>

#include <QAccessible>
#include <QCompleter>
#include <QDateTime>
#include <QHeaderView>

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;
using namespace purchasing_test;

namespace {

// Several tests hand supplier id 1 straight to create_order, so the supplier added first there
// must be the one the order is meant for.
Supplier add_supplier(const QString &name, bool active = true)
{
    Supplier s;
    s.name = name;
    s.is_active = active;
    return insert_row(s);
}

// Stock starts at zero, so any stock a test finds later came from its own receipts.
Product add_product(const QString &sku, const QString &name, double cost, bool active = true)
{
    Product p;
    p.cost_price = cost;
    p.stock_qty = 0.0;
    p.is_active = active;
    return insert_product(sku, name, p);
}

// One order line as the user would enter it. The product is written as name and SKU, such as "Tea
// (T1)", because it is picked by the text in the drop-down.
struct Line {
    QString product; // the drop-down text
    double qty, cost;
};

// Scripts the line dialog: choose the product, then set quantity and cost, then OK.
std::function<void(QDialog &)> line_dialog(const Line &l)
{
    // The line is captured by value: callers pass temporaries that are gone by the time the dialog
    // opens and this runs.
    return [l](QDialog &d) {
        // The product has to come first. Choosing one overwrites Unit Cost with that product's own
        // cost, so a cost set earlier would be lost.
        choose(d, u"Product"_s, l.product);
        set_value(d, u"Qty Ordered"_s, l.qty);
        set_value(d, u"Unit Cost"_s, l.cost);
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
}

void press_ok(QDialog &d) { d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click(); }

} // namespace

// Fixture holding a user with the one grant these tests need and a window that each test opens
// when its data is ready.
class PurchaseOrdersWindowTest : public UiTest {
protected:
    User user;
    // Held by pointer so that a test can add rows before the window is built, and so that TearDown
    // can destroy it at a chosen moment.
    std::unique_ptr<PurchaseOrdersWindow> w;

    void SetUp() override
    {
        UiTest::SetUp();
        user = make_user(u"Kim"_s, u"manager"_s, {u"purchase_orders.manage"_s});
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it set up, so it never outlives
        // that.
        w.reset();
        UiTest::TearDown();
    }

    // Orders created before this call are listed at once. Rows written behind the window's back
    // afterwards need load_pos().
    void open() { w = std::make_unique<PurchaseOrdersWindow>(user); }

    // Scripts the new-order dialog: the supplier, notes and lines, then Save.
    void script_order(const QString &supplier, const QString &notes, const std::vector<Line> &lines)
    {
        // The texts and lines are copied into the callback, which runs only when the test clicks
        // Create PO.
        prompts.dialogs.push_back([this, supplier, notes, lines](QDialog &d) {
            choose(d, u"Supplier"_s, supplier);
            set_text(d, u"Notes"_s, notes);
            for (const Line &l : lines) {
                // Queued one at a time, right before the click that uses it. Pushing all lines to
                // the front beforehand would run them in reverse, and pushing them to the back
                // would leave them behind callbacks meant for later dialogs.
                prompts.dialogs.push_front(line_dialog(l));
                button(d, u"Add Line Item"_s)->click();
            }
            press_save(d);
        });
    }

    // Scripts the receive dialog: sets Receive Now of each row, then OK; returns the presets.
    void script_receipt(const std::vector<double> &now, std::vector<double> *presets = nullptr)
    {
        // The quantities are copied but presets is a plain pointer, so the vector must live until
        // the click. Values are appended, so one vector can gather the presets of several receipts
        // in turn.
        prompts.dialogs.push_back([now, presets](QDialog &d) {
            // The cast to a reference throws if some other dialog was opened, so a wrong dialog
            // can't pass unnoticed.
            auto &r = dynamic_cast<ReceivePODialog &>(d);
            // A session held while the user is still typing would span the whole dialog; this
            // checks that none is.
            EXPECT_TRUE(no_session_open());
            for (int i = 0; i < static_cast<int>(now.size()); ++i) {
                // The preset has to be read before setValue replaces it in the same box.
                if (presets)
                    presets->push_back(r.receive_spin(i)->value());
                r.receive_spin(i)->setValue(now[static_cast<std::size_t>(i)]);
            }
            press_ok(d);
        });
    }

    // Returns the order with the highest id. At least one order must exist, since front() needs a
    // row.
    PurchaseOrder only_order()
    {
        auto s = get_session();
        return dbmap::select<PurchaseOrder>(s, "ORDER BY id DESC").front();
    }
    // A null stock counts as 0.
    double stock_of(int64_t id) { return load_product(id).stock_qty.value_or(0); }
};

// Walks one window through the stages a new user meets: no supplier, no product, a cancelled order
// and at last a saved one. Each stage relies on the rows added by the stages before it.
TEST_F(PurchaseOrdersWindowTest, CreateOrderThroughTheDialogs)
{
    open();
    EXPECT_EQ(headers(w->table()), (QStringList{u"PO Number"_s, u"Supplier"_s, u"Status"_s,
                                                u"Order Date"_s, u"Items"_s, u"Notes"_s}));
    // No active supplier: no dialog.
    add_supplier(u"Gone"_s, false);
    button(*w, u"Create PO"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"No Suppliers"_s);
    EXPECT_EQ(prompts.last().text, u"Add a supplier first."_s);

    add_supplier(u"Zeta"_s);
    add_supplier(u"Acme"_s);
    // No active product: adding a line warns and adds nothing; Save without lines keeps the
    // dialog open with "No Items".
    add_product(u"OFF"_s, u"Off"_s, 1, false);
    prompts.calls.clear();
    prompts.dialogs.push_back([](QDialog &d) {
        auto &c = dynamic_cast<CreatePODialog &>(d);
        // Suppliers are listed here in the order they were added, not by name, and the inactive
        // "Gone" is left out.
        EXPECT_EQ(combo_items(c.supplier_combo()), (QStringList{u"Zeta"_s, u"Acme"_s}));
        button(d, u"Add Line Item"_s)->click();
        press_save(d);
        // The refused Save hasn't accepted the dialog, so the result still reads Rejected and the
        // dialog needs its own Cancel to close.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        press_cancel(d);
    });
    button(*w, u"Create PO"_s)->click();
    QStringList seen;
    // The kinds and titles are joined into one list so that their order is checked as well: the
    // dialog, then the warning for the line, then the one for Save.
    for (const auto &c : prompts.calls)
        seen << c.kind + u":"_s + c.title;
    EXPECT_EQ(seen, (QStringList{u"exec:Create Purchase Order"_s, u"warning:No Products"_s,
                                 u"warning:No Items"_s}));
    EXPECT_EQ(prompts.of_kind(u"warning"_s)[0].text, u"No active products available."_s);
    EXPECT_EQ(prompts.of_kind(u"warning"_s)[1].text, u"Add at least one line item."_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_orders"), 0);

    const auto tea = add_product(u"T1"_s, u"Tea"_s, 2.5);
    const auto jam = add_product(u"J1"_s, u"Jam"_s, 4);
    // The line dialog: active products by name, cost following the product.
    prompts.dialogs.push_back([this](QDialog &d) {
        prompts.dialogs.push_front([](QDialog &line) {
            auto &l = dynamic_cast<AddPOItemDialog &>(line);
            EXPECT_EQ(form_rows(line),
                      (QStringList{u"Product"_s, u"Qty Ordered"_s, u"Unit Cost"_s}));
            EXPECT_EQ(combo_items(l.product_combo()), (QStringList{u"Jam (J1)"_s, u"Tea (T1)"_s}));
            EXPECT_TRUE(l.product_combo()->isEditable());
            ASSERT_NE(l.product_combo()->completer(), nullptr);
            EXPECT_EQ(l.product_combo()->completer()->filterMode(), Qt::MatchContains);
            EXPECT_EQ(form_field<QDoubleSpinBox>(line, u"Qty Ordered"_s)->value(), 1.0);
            // Jam is first by name and so is chosen at the start, which gives its cost of 4.
            EXPECT_EQ(form_field<QDoubleSpinBox>(line, u"Unit Cost"_s)->value(), 4.0);
            // A typed cost doesn't survive a change of product: 4 from Jam, then 9 typed, then 2.5
            // as soon as Tea is chosen.
            set_value(line, u"Unit Cost"_s, 9);
            choose(line, u"Product"_s, u"Tea (T1)"_s);
            EXPECT_EQ(form_field<QDoubleSpinBox>(line, u"Unit Cost"_s)->value(), 2.5);
            expect_dialog_fits(line);
            line.reject();
        });
        button(d, u"Add Line Item"_s)->click();
        EXPECT_TRUE(dynamic_cast<CreatePODialog &>(d).line_items().empty());
        expect_dialog_fits(d);
        press_cancel(d);
    });
    button(*w, u"Create PO"_s)->click();

    // Three cases in one order: a zero quantity, a product used twice and notes with spaces and
    // markup. All three lines are kept as separate rows, so Items shows 3; the notes lose their
    // outer spaces, and the tags stay as plain text.
    script_order(u"Acme"_s, u"  <i>rush</i>  "_s,
                 {{u"Tea (T1)"_s, 10, 2.25}, {u"Jam (J1)"_s, 0, 4}, {u"Tea (T1)"_s, 1.5, 2}});
    prompts.calls.clear();
    button(*w, u"Create PO"_s)->click();
    EXPECT_TRUE(prompts.of_kind(u"information"_s).empty()); // no message after a save
    EXPECT_TRUE(prompts.of_kind(u"critical"_s).empty());
    const auto po = only_order();
    ASSERT_EQ(w->table()->model()->rowCount(), 1);
    // The order date is compared by its first ten characters because the table shows only that
    // part.
    EXPECT_EQ(table_row(w->table(), 0),
              (QStringList{po.po_number, u"Acme"_s, u"ordered"_s, po.order_date->left(10), u"3"_s,
                           u"<i>rush</i>"_s}));
    EXPECT_EQ(po.created_by_id, user.id);
    // Tea is on two lines, but only the one with 10 at 2.25 matches, so the count is 1. The order
    // is the first in the table and so has id 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_items WHERE po_id = 1 AND product_id = " +
                    std::to_string(tea.id) +
                    " AND qty_ordered = 10 AND unit_cost = 2.25 AND qty_received = 0"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_items"), 3);
    // Ordering moves no stock; ledger rows come with receipts.
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
    EXPECT_TRUE(prompts.all_used());
    (void)jam;
}

// Order numbers are made from the clock to the second, so two orders saved within one second clash
// on the unique column. The test forces that clash and checks that the user's lines survive it.
TEST_F(PurchaseOrdersWindowTest, ASecondOrderInTheSameSecondIsReportedAndKeepsItsLines)
{
    add_supplier(u"Acme"_s);
    add_product(u"T1"_s, u"Tea"_s, 2);
    open();
    prompts.dialogs.push_back([this](QDialog &d) {
        prompts.dialogs.push_front(line_dialog({u"Tea (T1)"_s, 3, 2}));
        button(d, u"Add Line Item"_s)->click();
        prompts.dialogs.push_front(line_dialog({u"Tea (T1)"_s, 4, 2}));
        button(d, u"Add Line Item"_s)->click();
        // Orders saved just now take the numbers of this second and the next two.
        {
            // This session is closed by the end of the block, before Save starts its own work on
            // the same database.
            auto s = get_session();
            for (int k = 0; k < 3; ++k) {
                auto st = s.prepare("INSERT INTO purchase_orders (po_number, supplier_id, status) "
                                    "VALUES (?, 1, 'ordered')");
                // The seconds are added to the full timestamp, so the numbers stay right across a
                // minute: at second 59 they end in 59, 00 and 01. Whichever of these seconds Save
                // falls in, its number is taken.
                dbmap::bind_all(st, u"PO-"_s + QDateTime::currentDateTime().addSecs(k).toString(
                                                   u"yyyyMMddHHmmss"_s));
                st.exec();
            }
            s.commit();
        }
        press_save(d);
    });
    // Shown again after the error with both lines; a moment later the save goes through.
    prompts.dialogs.push_back([](QDialog &d) {
        auto &c = dynamic_cast<CreatePODialog &>(d);
        EXPECT_EQ(c.line_items().size(), 2u);
        EXPECT_EQ(c.items_table()->model()->rowCount(), 2);
        EXPECT_TRUE(no_session_open());
        {
            auto s = get_session();
            // Removes the rows that hold the numbers, so the second Save can't clash. It also
            // means that the one order counted at the end is the retried one.
            s.exec("DELETE FROM purchase_orders");
            s.commit();
        }
        press_save(d);
    });
    button(*w, u"Create PO"_s)->click();
    const auto critical = prompts.of_kind(u"critical"_s);
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].title, u"Error"_s);
    EXPECT_EQ(critical[0].text,
              u"Could not save purchase order: UNIQUE constraint failed: purchase_orders.po_number"_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_orders"), 1);
    // Two rows, not four: the failed attempt left none of its lines behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_items"), 2);
    EXPECT_EQ(w->table()->model()->rowCount(), 1);
    EXPECT_TRUE(prompts.all_used());
}

// Follows one order of 10 through receipts of 4 and 6, checking at each state what Receive and
// Cancel still allow.
TEST_F(PurchaseOrdersWindowTest, ReceiveInPartsThenRefuseMore)
{
    add_supplier(u"Acme & <Sons>"_s);
    const auto tea = add_product(u"T1"_s, u"Tea"_s, 1);
    // The order's cost of 7.5 differs from the product's 1, so the cost check at the end shows
    // that receiving carries the order's cost to the product.
    const int64_t id = purchasing::create_order(1, {}, {{tea.id, u"Tea"_s, 10, 7.5}}, user.id);
    open();

    // Nothing current: a message, nothing else.
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Select PO"_s);
    EXPECT_EQ(prompts.last().text, u"Select a purchase order first."_s);

    const QString number = purchasing::find_order(id)->po_number;
    std::vector<double> presets;
    // The row is selected again before each action, so no step depends on the selection lasting
    // through the one before.
    select_row(w->table(), number);
    prompts.dialogs.push_back([](QDialog &d) {
        auto &r = dynamic_cast<ReceivePODialog &>(d);
        EXPECT_EQ(d.windowTitle(), u"Receive Stock"_s);
        QStringList labels;
        for (auto *l : d.findChildren<QLabel *>())
            labels << l->text();
        // The supplier's & and <Sons> must reach the label unchanged, neither escaped nor dropped.
        EXPECT_TRUE(labels.contains(u"PO "_s + r.view()->order.po_number + u" \u2014 Acme & <Sons>"_s));
        EXPECT_EQ(headers(r.table()), (QStringList{u"Product"_s, u"Ordered"_s,
                                                   u"Already Received"_s, u"Receive Now"_s,
                                                   u"Unit Cost"_s}));
        EXPECT_EQ(r.table()->verticalHeader()->defaultSectionSize(), 46);
        expect_dialog_fits(d);
        d.reject();
    });
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    // Rejecting the dialog writes nothing, even though its boxes were preset to the full quantity.
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);

    script_receipt({4}, &presets);
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(prompts.last().title, u"Stock Received"_s);
    EXPECT_EQ(prompts.last().text, u"Inventory updated successfully."_s);
    EXPECT_EQ(table_row(w->table(), 0)[2], u"partially_received"_s);
    EXPECT_EQ(stock_of(tea.id), 4.0);

    // Cancel is refused once stock came in.
    select_row(w->table(), number);
    button(*w, u"Cancel Selected PO"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Cannot Cancel"_s);
    EXPECT_EQ(prompts.last().text,
              u"This PO already has received stock and cannot be cancelled."_s);

    select_row(w->table(), number);
    script_receipt({6}, &presets);
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    // Each preset is what is still outstanding: 10 at first, then 10 - 4 = 6. The rejected dialog
    // isn't in the list because its callback recorded nothing.
    EXPECT_EQ(presets, (std::vector<double>{10, 6}));
    EXPECT_EQ(table_row(w->table(), 0)[2], u"received"_s);
    EXPECT_EQ(stock_of(tea.id), 10.0);
    EXPECT_EQ(load_product(tea.id).cost_price, 7.5);
    // One ledger row for each of the two receipts, both tied to the order by id and by number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger WHERE reason = 'purchase' AND "
                    "reference_id = 1 AND notes = 'Received against " + number.toStdString() + "'"),
              2);

    select_row(w->table(), number);
    // Cleared so that a single recorded call proves the refusal came without the dialog opening
    // first.
    prompts.calls.clear();
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Not Receivable"_s);
    EXPECT_EQ(prompts.last().text, u"This PO is already received."_s);
    EXPECT_TRUE(prompts.all_used());
}

// Apple arrives as 0.2, 0.7 and 0.1, which in binary doubles add up to just under 1. Without
// rounding, the order would stay partly received for good. Bean is received as 3 against 2
// ordered, to check that the outstanding quantity is held at 0 rather than shown as -1.
TEST_F(PurchaseOrdersWindowTest, DriftingReceiptsCompleteAndPresetsNeverGoNegative)
{
    add_supplier(u"Acme"_s);
    const auto a = add_product(u"A"_s, u"Apple"_s, 1);
    const auto b = add_product(u"B"_s, u"Bean"_s, 1);
    const int64_t id =
        purchasing::create_order(1, {}, {{a.id, {}, 1, 1}, {b.id, {}, 2, 1}}, user.id);
    open();
    const QString number = purchasing::find_order(id)->po_number;
    std::vector<double> presets;
    // One pass for each receipt, with the quantities for Apple and Bean. The presets build up in
    // pairs: 1 and 2, then 0.8 and 0, then 0.1 and 0.
    for (const auto &now : {std::vector<double>{0.2, 3}, {0.7, 0}, {0, 0}}) {
        select_row(w->table(), number);
        script_receipt(now, &presets);
        // Cleared on each pass, so the count after the loop covers only the last receipt.
        prompts.calls.clear();
        button(*w, u"Receive Stock (Selected PO)"_s)->click();
    }
    // The all-zero receipt wrote nothing and showed nothing after the dialog.
    EXPECT_EQ(prompts.calls.size(), 1u);
    // Bean was over-received: its preset is 0; Apple's 1 - 0.9 shows as 0.1.
    EXPECT_EQ(presets, (std::vector<double>{1, 2, 0.8, 0, 0.1, 0}));
    EXPECT_EQ(table_row(w->table(), 0)[2], u"partially_received"_s);

    select_row(w->table(), number);
    script_receipt({0.1, 0});
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(table_row(w->table(), 0)[2], u"received"_s);
    EXPECT_EQ(stock_of(a.id), 1.0);
    // Only Apple matches, and only if its total was stored as exactly 1; Bean stands at 3.
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_items WHERE qty_received = 1"), 1);
    // Stock equals the ledger sum for every product.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products p WHERE p.stock_qty <> ROUND((SELECT "
                    "SUM(change_qty) FROM inventory_ledger l WHERE l.product_id = p.id), 6)"),
              0);
}

// Takes one order through a failed receipt and two cancels, then removes the user's grant and
// tries every action on a second order.
TEST_F(PurchaseOrdersWindowTest, CancelFailuresAndGrants)
{
    add_supplier(u"Acme"_s);
    const auto a = add_product(u"A"_s, u"Apple"_s, 1);
    const int64_t id = purchasing::create_order(1, u"n"_s, {{a.id, {}, 1, 1}}, user.id);
    open();
    const QString number = purchasing::find_order(id)->po_number;

    // Nothing current: Cancel does nothing.
    button(*w, u"Cancel Selected PO"_s)->click();
    // Unlike Receive, Cancel shows no message when no order is selected.
    EXPECT_TRUE(prompts.calls.empty());

    // A receipt the database refuses is reported and keeps nothing.
    {
        auto s = get_session();
        // The trigger makes the ledger insert fail with a known text, which the window must pass
        // on. The checks below then show that stock, received quantity and status were all left as
        // before.
        s.exec("CREATE TRIGGER no_ledger BEFORE INSERT ON inventory_ledger "
               "BEGIN SELECT RAISE(ABORT, 'ledger is closed'); END");
        s.commit();
    }
    select_row(w->table(), number);
    script_receipt({1});
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not save receipt: ledger is closed"_s);
    EXPECT_EQ(stock_of(a.id), 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_order_items WHERE qty_received = 0"), 1);
    EXPECT_EQ(table_row(w->table(), 0)[2], u"ordered"_s);

    // Cancelling an ordered order: at once, without a message; twice is harmless.
    prompts.calls.clear();
    // The second pass cancels an order that is already cancelled, which must change nothing and
    // say nothing.
    for (int i = 0; i < 2; ++i) {
        select_row(w->table(), number);
        button(*w, u"Cancel Selected PO"_s)->click();
    }
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(table_row(w->table(), 0)[2], u"cancelled"_s);
    select_row(w->table(), number);
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(prompts.last().text, u"This PO is already cancelled."_s);

    // A grant taken away stops every action, with nothing written: a new order, and Receive
    // and Cancel on an order still open.
    const QString second_number = u"PO-SECOND"_s;
    // Written through the mapper with a fixed number, because a number made from the clock could
    // equal the first order's if both fall in the same second. The insert fills in po.id, which
    // the item needs, so the order has to go in first.
    const int64_t second = [&] {
        auto s = get_session();
        PurchaseOrder po;
        po.po_number = second_number;
        po.supplier_id = 1;
        po.status = u"ordered"_s;
        dbmap::insert(s, po);
        PurchaseOrderItem item;
        item.po_id = po.id;
        item.product_id = a.id;
        item.qty_ordered = 1;
        item.unit_cost = 1;
        dbmap::insert(s, item);
        s.commit();
        return po.id;
    }();
    // The window didn't make this order, so it must reload before the row can be selected.
    w->load_pos();
    {
        auto s = get_session();
        // With the trigger still in place, a receipt wrongly let through would fail anyway and
        // leave no trace. Dropping it lets such a receipt reach the ledger and be caught.
        s.exec("DROP TRIGGER no_ledger");
        // The window was opened while the grant existed, so it can refuse only if rights are
        // looked up when an action starts.
        s.exec("DELETE FROM user_permissions");
        s.commit();
    }
    const auto orders_before = count("SELECT COUNT(*) FROM purchase_orders");
    for (const QString &action :
         {u"Create PO"_s, u"Receive Stock (Selected PO)"_s, u"Cancel Selected PO"_s}) {
        SCOPED_TRACE(action.toStdString());
        select_row(w->table(), second_number);
        prompts.calls.clear();
        button(*w, action)->click();
        ASSERT_EQ(prompts.calls.size(), 1u) << "no dialog, only the refusal";
        EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
        EXPECT_EQ(purchasing::find_order(second)->status, u"ordered"_s);
        EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_orders"), orders_before);
        EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
        EXPECT_EQ(stock_of(a.id), 0.0);
    }
}

// Tests the line dialog by itself, without the window. Products get their ids in the order added,
// so Green Tea is 1 and Jam is 3 in the checks below.
TEST_F(PurchaseOrdersWindowTest, ThePickerFiltersAndFallsBackToAProduct)
{
    add_product(u"T1"_s, u"Green Tea"_s, 2);
    add_product(u"T2"_s, u"Black Tea"_s, 3);
    add_product(u"J1"_s, u"Jam"_s, 4);
    AddPOItemDialog d(nullptr);
    d.show();
    auto *picker = d.product_combo();
    ASSERT_EQ(picker->count(), 3);
    auto *completer = picker->completer();
    // The match ignores case and looks anywhere in the text, so "tea" finds Black Tea and Green
    // Tea but not Jam.
    completer->setCompletionPrefix(u"tea"_s);
    EXPECT_EQ(completer->completionCount(), 2);
    // Choosing a completion chooses that product and its cost.
    const QModelIndex green = completer->completionModel()->index(1, 0);
    EXPECT_EQ(green.data().toString(), u"Green Tea (T1)"_s);
    // Stands in for a click in the popup. Passing an index picks the overload that carries the row
    // rather than the text.
    Q_EMIT completer->activated(green);
    EXPECT_EQ(d.get_data().value(u"product_id"_s).toLongLong(), 1);
    EXPECT_EQ(d.get_data().value(u"unit_cost"_s).toDouble(), 2.0);
    // Text that names no product goes back to the chosen one when editing ends.
    picker->lineEdit()->setText(u"nothing like it"_s);
    // setText() alone doesn't raise this signal; Qt sends it when the user presses Return or
    // leaves the field, so the test emits it by hand.
    Q_EMIT picker->lineEdit()->editingFinished();
    EXPECT_EQ(picker->currentText(), u"Green Tea (T1)"_s);
    EXPECT_EQ(d.get_data().value(u"product_id"_s).toLongLong(), 1);
    // Text typed in full chooses that product.
    picker->lineEdit()->setText(u"Jam (J1)"_s);
    Q_EMIT picker->lineEdit()->editingFinished();
    EXPECT_EQ(d.get_data().value(u"product_id"_s).toLongLong(), 3);
}

// The line dialogs keep the list of products for the run and share it, and show every change of
// the products the next time one opens: written through this program's connection (added,
// renamed, re-costed, deactivated; each merged into the kept list in the list's byte order) or
// by another program on the same file. A write the list does not show (a sale lowering the
// stock) keeps the very same list.
TEST_F(PurchaseOrdersWindowTest, TheLineDialogsKeepTheirProductsUntilAProductChanges)
{
    const Product tea = add_product(u"T1"_s, u"Tea"_s, 2);
    add_product(u"J1"_s, u"Jam"_s, 4);
    // Builds a new dialog on each call, because changes are picked up when a dialog opens.
    const auto offered = [] {
        AddPOItemDialog d(nullptr);
        return combo_items(d.product_combo());
    };
    // Gives -1 when the SKU isn't offered, which no product here costs.
    const auto cost_of = [](const QString &sku) {
        AddPOItemDialog d(nullptr);
        for (const auto &p : d.products())
            if (p.sku == sku)
                return p.cost_price;
        return -1.0;
    };
    {
        AddPOItemDialog first(nullptr);
        AddPOItemDialog second(nullptr);
        // Compares addresses, not contents: two equal copies would fail.
        EXPECT_EQ(&first.products(), &second.products()); // one list, read once
        EXPECT_EQ(combo_items(second.product_combo()), (QStringList{u"Jam (J1)"_s, u"Tea (T1)"_s}));
    }
    const auto write = [](const std::string &sql) {
        auto s = get_session();
        s.exec(sql);
        s.commit();
    };
    struct Case {
        std::function<void()> change;
        QStringList expected;
    };
    // The cases build on each other. Each expected list includes the changes made by the earlier
    // ones, so their order can't be altered freely.
    const Case cases[] = {
        {[] { add_product(u"B1"_s, u"Bread"_s, 1); },
         {u"Bread (B1)"_s, u"Jam (J1)"_s, u"Tea (T1)"_s}},
        {[&] {
             write("UPDATE products SET name = 'Apple Tea' WHERE id = " + std::to_string(tea.id));
         },
         {u"Apple Tea (T1)"_s, u"Bread (B1)"_s, u"Jam (J1)"_s}},
        {[&] { write("UPDATE products SET is_active = 0 WHERE sku = 'J1'"); },
         {u"Apple Tea (T1)"_s, u"Bread (B1)"_s}},
        {[] {
             // A second connection, opened and closed within the case, plays the other program.
             SQLite::Database other(DB_PATH().toStdString(), SQLite::OPEN_READWRITE);
             other.exec("UPDATE products SET sku = 'B2' WHERE sku = 'B1'");
         },
         {u"Apple Tea (T1)"_s, u"Bread (B2)"_s}},
        // In UTF-16 the emoji's surrogates come before U+FF21; in the stored bytes after it.
        {[&] {
             // Three writes happen before the next dialog opens, so several changes are merged at
             // once. U+FF21 is stored as EF BC A1 and the emoji as F0 9F 98 80, so the emoji sorts
             // last; in UTF-16 its first unit, D83D, would put it ahead of FF21.
             add_product(u"E1"_s, u"\U0001F600 Smile"_s, 1);
             add_product(u"W1"_s, u"\uFF21 Wide"_s, 1);
             write("UPDATE products SET name = 'Zest' WHERE sku = 'B2'");
         },
         {u"Apple Tea (T1)"_s, u"Zest (B2)"_s, u"\uFF21 Wide (W1)"_s,
          u"\U0001F600 Smile (E1)"_s}},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_EQ(offered(), c.expected);
    }

    // The cost isn't part of the drop-down text, so the lists above couldn't show this change.
    write("UPDATE products SET cost_price = 7.25 WHERE id = " + std::to_string(tea.id));
    EXPECT_EQ(cost_of(u"T1"_s), 7.25);

    // This dialog stays alive while the next one is built, so equal addresses mean one shared list
    // and not memory that was freed and used again.
    AddPOItemDialog before(nullptr);
    write("UPDATE products SET stock_qty = stock_qty - 1 WHERE id = " + std::to_string(tea.id));
    AddPOItemDialog after(nullptr);
    EXPECT_EQ(&before.products(), &after.products());
}

// A line whose product was deleted since the order: receiving it is refused with a warning
// naming the line, and nothing of the receipt is written. The Receive Now boxes read their
// values to assistive technology through their cells.
TEST_F(PurchaseOrdersWindowTest, ALineWithoutItsProductIsRefusedAndTheBoxesReadTheirValues)
{
    add_supplier(u"Acme"_s);
    const auto tea = add_product(u"T1"_s, u"Tea"_s, 1);
    const auto jam = add_product(u"J1"_s, u"Jam"_s, 2);
    const int64_t id = purchasing::create_order(
        1, {}, {{tea.id, u"Tea"_s, 10, 1}, {jam.id, u"Jam"_s, 4, 2}}, user.id);
    {
        // Jam goes after the order is saved, so its line remains with an id that leads to no
        // product.
        auto s = get_session();
        s.exec("DELETE FROM products WHERE id = " + std::to_string(jam.id));
        s.commit();
    }
    open();
    const QString number = purchasing::find_order(id)->po_number;
    select_row(w->table(), number);
    QStringList read;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &r = dynamic_cast<ReceivePODialog &>(d);
        r.show();
        QApplication::processEvents();
        // Only the first box is changed from its preset. The names read back must then be the new
        // 2.5 and Jam's untouched 4.
        r.receive_spin(0)->setValue(2.5);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(r.table());
        // A failed ASSERT leaves only this callback, without pressing OK; the checks after the
        // click still run.
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->tableInterface(), nullptr);
        for (int row = 0; row < 2; ++row)
            read << table->tableInterface()->cellAt(row, 3)->text(QAccessible::Name);
        press_ok(d);
    });
    button(*w, u"Receive Stock (Selected PO)"_s)->click();
    EXPECT_EQ(read, (QStringList{u"2.5"_s, u"4"_s}));
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Product Missing"_s);
    EXPECT_EQ(prompts.last().text,
              u"The product of line 2 of %1 no longer exists, so its stock can't be received. "
              u"Nothing was received; set Receive Now to 0 on that line to receive the others."_s
                  .arg(number));
    EXPECT_EQ(purchasing::find_order(id)->status, u"ordered"_s);
    // Tea's 2.5 could have been received by itself, yet it isn't: one bad line holds back the
    // whole receipt.
    EXPECT_EQ(stock_of(tea.id), 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
}
