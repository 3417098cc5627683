/*
 * Follows purchase orders from creation through partial receipts to completion or cancellation,
 * checking after each step what the orders, their lines, the products and the ledger hold. The
 * helpers commit their rows in short sessions of their own, because the purchasing functions are
 * called without a session and must find the data already stored. Results are read back the same
 * way, by id. Tests that need several orders at once use raise_order, since create_order takes its
 * number from the current second. Refusals are provoked with wrong input or with a database rule
 * that blocks one write, and must leave everything as it was.
 */
#include "support/app_fixture.h"
#include "support/refused_writes.h"

#include "core/database/mapper.h"
#include "services/document_number.h"
#include "services/purchasing/purchasing.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <SQLiteCpp/Exception.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using purchasing::NewLine;

namespace {

// Takes the row by value and returns it after the insert, which fills in its id; callers need that
// id to build orders and look rows up again.
template <class Row>
Row insert_row(Row row)
{
    auto s = get_session();
    dbmap::insert(s, row);
    s.commit();
    return row;
}

// Stock given here gets no ledger row. A test that ends with expect_stock_matches_ledger must
// therefore keep the default of 0, or the product's stock would exceed its ledger sum from the
// start.
Product product(const QString &sku, double cost, std::optional<double> stock = 0.0)
{
    Product p;
    p.sku = sku;
    p.name = u"Item "_s + sku;
    p.cost_price = cost;
    p.stock_qty = stock;
    return insert_row(p);
}

Supplier supplier(const QString &name, bool active = true)
{
    Supplier s;
    s.name = name;
    s.is_active = active;
    return insert_row(s);
}

// Ordering by id returns the lines as they were inserted, so tests can match items[i] to the i-th
// line they asked for.
std::vector<PurchaseOrderItem> items_of(int64_t po_id)
{
    auto s = get_session();
    return dbmap::select<PurchaseOrderItem>(s, "WHERE po_id = ? ORDER BY id", po_id);
}

// An order written as create_order writes it, under a number of its own.
int64_t raise_order(int64_t supplier_id, const std::vector<NewLine> &lines)
{
    // Numbers run PO-T1, PO-T2 and so on, and the counter is never reset between tests in one
    // process. Numbers built from the current second would clash when a test raises several orders
    // in a row.
    static int serial = 0;
    auto s = get_session();
    PurchaseOrder po;
    po.po_number = u"PO-T%1"_s.arg(++serial);
    po.supplier_id = supplier_id;
    po.status = u"ordered"_s;
    // The order goes in first because each line needs the id this insert gives it.
    dbmap::insert(s, po);
    for (const auto &line : lines) {
        PurchaseOrderItem item;
        item.po_id = po.id;
        item.product_id = line.product_id;
        item.qty_ordered = line.qty_ordered;
        item.unit_cost = line.unit_cost;
        dbmap::insert(s, item);
    }
    s.commit();
    return po.id;
}

// Dereferences the result unchecked, so the id must belong to an existing order; stored() below
// asks the same of a product id.
PurchaseOrder order(int64_t id) { return *purchasing::find_order(id); }

Product stored(int64_t id)
{
    auto s = get_session();
    return *dbmap::find<Product>(s, id);
}

std::vector<InventoryLedger> ledger()
{
    auto s = get_session();
    return dbmap::select<InventoryLedger>(s, "ORDER BY id");
}

// Every product's stock equals the sum of its ledger rows.
void expect_stock_matches_ledger()
{
    auto s = get_session();
    // A null stock and a product without ledger rows both count as 0. The sum is rounded to 6
    // places because adding fractions drifts: 0.2 + 0.7 + 0.1 can come to 0.9999999999999999 in
    // doubles, while the stored stock is 1.
    auto st = s.prepare("SELECT p.id, COALESCE(p.stock_qty, 0), "
                        "round(CAST(COALESCE((SELECT SUM(change_qty) FROM inventory_ledger l "
                        "WHERE l.product_id = p.id), 0) AS NUMERIC), 6) FROM products p");
    while (st.executeStep())
        EXPECT_DOUBLE_EQ(st.getColumn(1).getDouble(), st.getColumn(2).getDouble())
            << "product " << st.getColumn(0).getInt64();
}

} // namespace

class PurchasingTest : public DbTest {};

TEST_F(PurchasingTest, CreateOrderWritesTheOrderAndItsLinesInOrder)
{
    const auto acme = supplier(u"Acme"_s);
    const auto tea = product(u"T"_s, 2.0);
    const auto jam = product(u"J"_s, 3.0);
    // The order holds tea twice and a line of quantity 0: repeated products stay separate lines
    // and a zero quantity is accepted.
    const int64_t id = purchasing::create_order(
        acme.id, u"  rush  "_s, {{tea.id, u"Tea"_s, 10, 1.5}, {jam.id, u"Jam"_s, 0, 4.25},
                                  {tea.id, u"Tea"_s, 2.5, 1.75}},
        7);
    const auto po = order(id);
    // The first 17 characters are "PO-" and a 14-digit time stamp. What follows, if anything, is
    // left to document_number, which on a server appends the order's id.
    EXPECT_TRUE(QRegularExpression(u"^PO-\\d{14}$"_s).match(po.po_number.left(17)).hasMatch());
    EXPECT_EQ(po.po_number, document_number(po.po_number.left(17), id));
    EXPECT_EQ(po.supplier_id, acme.id);
    EXPECT_EQ(po.status, u"ordered"_s);
    EXPECT_EQ(po.notes, u"rush"_s);
    EXPECT_EQ(po.created_by_id, 7);
    EXPECT_EQ(po.expected_date, std::nullopt);
    ASSERT_TRUE(po.order_date && po.created_at);
    const auto items = items_of(id);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].product_id, tea.id);
    EXPECT_EQ(items[1].product_id, jam.id);
    EXPECT_EQ(items[1].qty_ordered, 0.0);
    EXPECT_EQ(items[2].unit_cost, 1.75);
    for (const auto &i : items)
        EXPECT_EQ(i.qty_received, 0.0);

    // Blank notes are stored as null. Orders saved in quick succession soon fall in the same
    // second: the database refuses that one whole, with no line left behind.
    int saved = 1;
    std::string error;
    if (on_server()) {
        // Tills sharing a server may order in the same second: each order's id follows the
        // stamp, so no save is refused.
        const int64_t second = purchasing::create_order(acme.id, u"   "_s, {{tea.id, u"Tea"_s, 1, 1}}, 7);
        const int64_t third = purchasing::create_order(acme.id, {}, {{tea.id, u"Tea"_s, 1, 1}}, 7);
        for (const int64_t o : {id, second, third})
            EXPECT_TRUE(QRegularExpression(u"^PO-\\d{14}-%1$"_s.arg(o))
                            .match(order(o).po_number)
                            .hasMatch())
                << order(o).po_number.toStdString();
        return;
    }
    // Stops at the first refusal, which comes as soon as two saves share a second; the attempt
    // limit only keeps the loop from running forever.
    for (int attempt = 0; attempt < 100000 && error.empty(); ++attempt) {
        try {
            purchasing::create_order(acme.id, u"   "_s, {{tea.id, u"Tea"_s, 1, 1}}, 7);
            ++saved;
        } catch (const DbError &e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error, "UNIQUE constraint failed: purchase_orders.po_number");
    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM purchase_orders"), saved);
    // The first order has three lines and each later one has a single line, so 4 saved orders
    // would give 6 lines. A line left behind by the refused order would make it 7.
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM purchase_order_items"), saved + 2);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM purchase_orders WHERE notes IS NULL"),
              saved - 1);
}

TEST_F(PurchasingTest, ReceivingInPartsMovesStockCostAndStatus)
{
    const auto acme = supplier(u"Acme"_s);
    // Starts at a cost other than the order's 7.5, so the change made by the first receipt is
    // visible.
    const auto tea = product(u"T"_s, 9.0);
    const int64_t id = purchasing::create_order(acme.id, {}, {{tea.id, u"Tea"_s, 10, 7.5}}, 1);
    const int64_t line = items_of(id)[0].id;

    EXPECT_EQ(purchasing::receive(id, {{line, 4}}), u"partially_received"_s);
    EXPECT_EQ(order(id).status, u"partially_received"_s);
    EXPECT_EQ(items_of(id)[0].qty_received, 4.0);
    EXPECT_EQ(stored(tea.id).stock_qty, 4.0);
    EXPECT_EQ(stored(tea.id).cost_price, 7.5);

    // Quantities are what arrives now, not running totals: 4 and then 6 complete the 10 ordered.
    EXPECT_EQ(purchasing::receive(id, {{line, 6}}), u"received"_s);
    EXPECT_EQ(items_of(id)[0].qty_received, 10.0);
    EXPECT_EQ(stored(tea.id).stock_qty, 10.0);
    // Each receipt adds its own ledger row with only its own quantity, pointing to the order by id
    // and by number.
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    const QString po_number = order(id).po_number;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].product_id, tea.id);
        EXPECT_EQ(rows[i].change_qty, i == 0 ? 4.0 : 6.0);
        EXPECT_EQ(rows[i].reason, u"purchase"_s);
        EXPECT_EQ(rows[i].reference_id, id);
        EXPECT_EQ(rows[i].notes, u"Received against "_s + po_number);
    }

    // A received order takes nothing more, and cannot be cancelled.
    EXPECT_THROW(purchasing::receive(id, {{line, 1}}), std::runtime_error);
    EXPECT_EQ(purchasing::cancel_order(id), purchasing::CancelResult::HasReceivedStock);
    EXPECT_EQ(order(id).status, u"received"_s);
    expect_stock_matches_ledger();
}

TEST_F(PurchasingTest, StatusFollowsEveryLine)
{
    const auto acme = supplier(u"Acme"_s);
    const auto a = product(u"A"_s, 1.0);
    const auto b = product(u"B"_s, 1.0);
    struct Case {
        const char *what;
        std::vector<NewLine> lines;
        std::vector<double> receipt; // per line, in order
        QString status;
    };
    // An order is received once every line has at least its ordered quantity: 12 against 10 is
    // enough, while 1 against 3 keeps the whole order partial. The order with only zero lines is
    // sent 1, because a receipt of nothing is not expected to move an order on from "ordered".
    const std::vector<Case> cases = {
        {"over-receiving completes a line", {{a.id, {}, 10, 1}}, {12}, u"received"_s},
        {"one line short", {{a.id, {}, 2, 1}, {b.id, {}, 3, 1}}, {2, 1}, u"partially_received"_s},
        {"a line of 0 counts as complete", {{a.id, {}, 0, 1}, {b.id, {}, 3, 1}}, {0, 3},
         u"received"_s},
        {"all lines of 0", {{a.id, {}, 0, 1}, {b.id, {}, 0, 1}}, {1, 0}, u"received"_s},
        {"float drift of 0.2 + 0.7 + 0.1", {{a.id, {}, 1, 1}}, {0.2}, u"partially_received"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // These orders are raised within moments of each other, so create_order could give two of
        // them the same number.
        const int64_t id = raise_order(acme.id, c.lines);
        const auto items = items_of(id);
        std::vector<std::pair<int64_t, double>> q;
        for (std::size_t i = 0; i < items.size(); ++i)
            q.emplace_back(items[i].id, c.receipt[i]);
        EXPECT_EQ(purchasing::receive(id, q), c.status);
    }

    // The drifting order: 0.2 + 0.7 + 0.1 is stored as exactly 1, so the order is complete.
    const int64_t drift = static_cast<int64_t>(cases.size()); // the last order raised
    // Order ids count up from 1 in this test, so the number of cases is also the id of the last
    // order, which already holds 0.2.
    const int64_t line = items_of(drift)[0].id;
    EXPECT_EQ(purchasing::receive(drift, {{line, 0.7}}), u"partially_received"_s);
    // Plain addition would leave 0.9999999999999999, short of the 1 ordered, and the order would
    // stay partial for good. The exact comparison below holds only if the stored quantity is
    // rounded.
    EXPECT_EQ(purchasing::receive(drift, {{line, 0.1}}), u"received"_s);
    EXPECT_EQ(items_of(drift)[0].qty_received, 1.0);
    expect_stock_matches_ledger();
}

TEST_F(PurchasingTest, OneReceiptOverTwoLinesOfAProductKeepsTheLaterCost)
{
    const auto acme = supplier(u"Acme"_s);
    const auto tea = product(u"T"_s, 1.0);
    // The same product stands on two lines at different costs, so one receipt brings two
    // candidates for its cost price.
    const int64_t id = purchasing::create_order(
        acme.id, {}, {{tea.id, {}, 5, 2.0}, {tea.id, {}, 5, 3.0}}, 1);
    const auto items = items_of(id);
    // A receipt of nothing changes nothing.
    EXPECT_EQ(purchasing::receive(id, {{items[0].id, 0}, {items[1].id, 0}}), u"ordered"_s);
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(purchasing::receive(id, {{items[0].id, 5}, {items[1].id, 1}}),
              u"partially_received"_s);
    // The later line's cost replaces the earlier one; it is not averaged, which would give (5 * 2
    // + 1 * 3) / 6, about 2.17. Stock takes both lines, 5 + 1 = 6.
    EXPECT_EQ(stored(tea.id).cost_price, 3.0);
    EXPECT_EQ(stored(tea.id).stock_qty, 6.0);
}

TEST_F(PurchasingTest, AFailedReceiptKeepsNothing)
{
    const auto acme = supplier(u"Acme"_s);
    const auto a = product(u"A"_s, 1.0);
    const auto b = product(u"B"_s, 1.0);
    const int64_t id = purchasing::create_order(acme.id, {}, {{a.id, {}, 5, 2}, {b.id, {}, 5, 2}}, 1);
    const auto items = items_of(id);
    {
        auto s = get_session();
        // The condition lets updates of product A through and blocks only B. A's line could be
        // received on its own, so A's stock staying at 0 shows that the failure of one line undoes
        // the whole receipt.
        refuse_writes(s, "no_b", "BEFORE UPDATE ON products", "B is locked", "NEW.sku = 'B'");
        s.commit();
    }
    EXPECT_THROW(purchasing::receive(id, {{items[0].id, 5}, {items[1].id, 5}}), DbError);
    EXPECT_EQ(order(id).status, u"ordered"_s);
    EXPECT_EQ(items_of(id)[0].qty_received, 0.0);
    EXPECT_EQ(stored(a.id).stock_qty, 0.0);
    EXPECT_TRUE(ledger().empty());

    // A line of another order is refused.
    EXPECT_THROW(purchasing::receive(id, {{items[0].id + 100, 1}}), std::runtime_error);
}

TEST_F(PurchasingTest, CancelFollowsTheStatus)
{
    const auto acme = supplier(u"Acme"_s);
    const auto a = product(u"A"_s, 1.0);
    {
        auto s = get_session();
        // Written directly because an order from create_order starts as "ordered", and the test
        // needs every status. The orders have no lines, so cancel_order can judge them by status
        // alone.
        for (const char *status : {"ordered", "draft", "cancelled", "partially_received",
                                   "received"}) {
            auto st = s.prepare("INSERT INTO purchase_orders (po_number, supplier_id, status) "
                                "VALUES (?, ?, ?)");
            dbmap::bind_all(st, std::string("PO-") + status, acme.id, status);
            st.exec();
        }
        s.commit();
    }
    using R = purchasing::CancelResult;
    // Listed in the order of the inserts above, so order id is found at expected[id - 1].
    // Cancelling an order that is already cancelled succeeds again, and one with goods received
    // keeps its status.
    const std::vector<std::pair<R, QString>> expected = {
        {R::Cancelled, u"cancelled"_s},         {R::Cancelled, u"cancelled"_s},
        {R::Cancelled, u"cancelled"_s},         {R::HasReceivedStock, u"partially_received"_s},
        {R::HasReceivedStock, u"received"_s}};
    for (int64_t id = 1; id <= 5; ++id) {
        EXPECT_EQ(purchasing::cancel_order(id), expected[id - 1].first) << id;
        EXPECT_EQ(order(id).status, expected[id - 1].second) << id;
    }
    // An unknown id is reported through the result, not by an exception.
    EXPECT_EQ(purchasing::cancel_order(99), R::NotFound);
    // A cancelled order takes no stock.
    EXPECT_THROW(purchasing::receive(1, {{1, 1}}), std::runtime_error);
    EXPECT_TRUE(ledger().empty());
    (void)a;
}

TEST_F(PurchasingTest, ListsCountLinesAndOfferActiveProductsByName)
{
    const auto acme = supplier(u"Acme"_s);
    const auto zed = product(u"Z"_s, 1.0);
    Product off;
    off.sku = u"X"_s;
    off.name = u"Off"_s;
    off.is_active = false;
    insert_row(off);
    Product lower;
    // The lower-case name shows the sort order: "Item Z" comes before "apple" because capitals
    // sort ahead of small letters. Ignoring case would swap them.
    lower.sku = u"L"_s;
    lower.name = u"apple"_s;
    lower.cost_price = 2.5;
    insert_row(lower);
    {
        auto s = get_session();
        // PO-2 names a supplier that does not exist and has no lines, yet must be listed with an
        // empty name and a count of 0. The times lie on either side of midnight, so converting
        // PO-1's to a zone an hour ahead would show the wrong day.
        s.exec("INSERT INTO purchase_orders (po_number, supplier_id, status, order_date, "
               "created_at, notes) VALUES "
               "('PO-1', 1, 'ordered', '2026-03-01 23:30:00.000000', '2026-03-01 23:30:00.000000', "
               "'first'), ('PO-2', 99, 'ordered', '2026-03-02 00:10:00.000000', "
               "'2026-03-02 00:10:00.000000', NULL)");
        // Three lines of one product with quantities 1, 2 and 3: the expected count of 3 is of
        // lines, not of products (1) or units (6).
        s.exec("INSERT INTO purchase_order_items (po_id, product_id, qty_ordered, unit_cost) "
               "VALUES (1, 1, 1, 1), (1, 1, 2, 1), (1, 1, 3, 1)");
        s.commit();
    }
    const auto orders = purchasing::list_orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].po_number, u"PO-2"_s);
    EXPECT_EQ(orders[0].supplier_name, QString());
    EXPECT_EQ(orders[0].item_count, 0);
    EXPECT_EQ(orders[1].supplier_name, acme.name);
    EXPECT_EQ(orders[1].order_date, u"2026-03-01"_s);
    EXPECT_EQ(orders[1].item_count, 3);
    EXPECT_EQ(orders[1].notes, u"first"_s);

    const auto choices = purchasing::active_product_choices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].label(), u"Item Z (Z)"_s);
    EXPECT_EQ(choices[1].label(), u"apple (L)"_s);
    EXPECT_EQ(choices[1].cost_price, 2.5);
    (void)zed;
}

// Every refused receipt leaves the orders, their lines, stock and the ledger exactly as they
// were: an order that is cancelled or fully received (both with lines), a line of another
// order, and a line whose product no longer exists (named by its place in the order).
TEST_F(PurchasingTest, RefusedReceiptsWriteNothing)
{
    const auto acme = supplier(u"Acme"_s);
    const auto a = product(u"A"_s, 1.0, 3.0);
    const auto b = product(u"B"_s, 1.0, 4.0);
    const auto gone = product(u"G"_s, 1.0, 0.0);
    const int64_t open = raise_order(acme.id, {{a.id, {}, 5, 2}});
    const int64_t other = raise_order(acme.id, {{b.id, {}, 5, 2}});
    const int64_t cancelled = raise_order(acme.id, {{a.id, {}, 5, 2}});
    ASSERT_EQ(purchasing::cancel_order(cancelled), purchasing::CancelResult::Cancelled);
    const int64_t received = raise_order(acme.id, {{b.id, {}, 1, 2}});
    // Takes b's stock from 4 to 5 and writes the one ledger row that exists before the refused
    // receipts begin.
    purchasing::receive(received, {{items_of(received)[0].id, 1}});
    const int64_t orphaned =
        raise_order(acme.id, {{a.id, {}, 5, 2}, {gone.id, {}, 5, 2}});
    {
        auto s = get_session();
        // Deleted only after the order was raised, so the order's second line still points to a
        // product that is no longer there.
        s.exec("DELETE FROM products WHERE id = " + std::to_string(gone.id));
        s.commit();
    }

    struct Case {
        const char *what;
        int64_t po;
        std::vector<std::pair<int64_t, double>> quantities;
    };
    // The last two cases put a valid line for product a ahead of the bad one. If receive wrote
    // lines as it went and kept them, a's stock would rise above 3.
    const Case cases[] = {
        {"a cancelled order with lines", cancelled, {{items_of(cancelled)[0].id, 5}}},
        {"a fully received order", received, {{items_of(received)[0].id, 1}}},
        {"a line of another order", open, {{items_of(open)[0].id, 1}, {items_of(other)[0].id, 1}}},
        {"a line whose product is gone",
         orphaned,
         {{items_of(orphaned)[0].id, 5}, {items_of(orphaned)[1].id, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto ledger_before = ledger().size();
        // Reads the statuses afresh on each call, so the same lambda gives the picture before and
        // after the refusal.
        const auto statuses = [&] {
            std::vector<std::optional<QString>> out;
            for (int64_t id : {open, other, cancelled, received, orphaned})
                out.push_back(order(id).status);
            return out;
        };
        const auto before = statuses();
        // The missing-product case passes here too, so MissingProducts must remain a kind of
        // std::runtime_error.
        EXPECT_THROW(purchasing::receive(c.po, c.quantities), std::runtime_error);
        EXPECT_EQ(statuses(), before);
        EXPECT_EQ(ledger().size(), ledger_before);
        EXPECT_EQ(stored(a.id).stock_qty, 3.0);
        EXPECT_EQ(stored(b.id).stock_qty, 5.0);
        // The received order is left out because its line rightly holds 1. A null quantity counts
        // as nothing received.
        for (int64_t id : {open, other, cancelled, orphaned})
            for (const auto &item : items_of(id))
                EXPECT_EQ(item.qty_received.value_or(0.0), 0.0);
    }

    // The missing product is named by the line's place in its order.
    try {
        purchasing::receive(orphaned, {{items_of(orphaned)[1].id, 2}});
        ADD_FAILURE() << "a line without its product was received";
    } catch (const purchasing::MissingProducts &e) {
        // Places count from 1 within the order. The receipt names just this line, so a place
        // counted within the receipt would be 1, not 2.
        EXPECT_EQ(e.line_numbers, std::vector<int>{2});
        EXPECT_EQ(e.po_number, order(orphaned).po_number);
    }
    // Without that line the rest goes in.
    EXPECT_EQ(purchasing::receive(orphaned, {{items_of(orphaned)[0].id, 5},
                                             {items_of(orphaned)[1].id, 0}}),
              u"partially_received"_s);
    // Stock goes from 3 to 8. The ledger holds b's earlier receipt and this one: the line with
    // quantity 0 writes no row, and its missing product does not block the rest.
    EXPECT_EQ(stored(a.id).stock_qty, 8.0);
    EXPECT_EQ(ledger().size(), 2u);
}
