/*
 * Checks that goods sent back to a supplier change stock, the inventory ledger and the return rows
 * together, or change nothing when the return is refused. The fixture commits one supplier and one
 * product, both addressed as id 1, and record_return finds them without being handed a session.
 * The tests then read the tables back through a session opened afterwards. The list test writes
 * its rows directly instead, which lets it fix their times and name a supplier and product that do
 * not exist.
 */
#include "support/app_fixture.h"
#include "support/refused_writes.h"

#include "core/database/mapper.h"
#include "services/purchasing/purchase_returns.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

class PurchaseReturnsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto s = get_session();
        s.exec("INSERT INTO suppliers (name, is_active) VALUES ('Acme', 1)");
        // The cost of 3 differs from the 4.0 that the returns pass, so a return that overwrote the
        // cost would show.
        s.exec("INSERT INTO products (sku, name, sale_price, cost_price, stock_qty, is_active) "
               "VALUES ('T', 'Tea', 5, 3, 2, 1)");
        s.commit();
    }
};

TEST_F(PurchaseReturnsTest, AReturnLowersStockWithItsLedgerAndReturnRows)
{
    struct Case {
        double qty;
        QString reason;
        OptText stored_reason;
        QString notes;
        double stock_after;
    };
    // Stock runs 2 - 5 = -3, then -3.5, then -4.75: a return may take more than is in stock. A
    // blank reason is stored as null and the ledger note falls back to a fixed text; any other
    // reason is trimmed and goes to both.
    const std::vector<Case> cases = {
        {5, u""_s, std::nullopt, u"purchase return"_s, -3},
        {0.5, u"   "_s, std::nullopt, u"purchase return"_s, -3.5},
        {1.25, u"  damaged  "_s, u"damaged"_s, u"damaged"_s, -4.75},
    };
    for (const auto &c : cases)
        purchase_returns::record_return(1, 1, c.qty, 4.0, c.reason, 9);

    auto s = get_session();
    EXPECT_EQ(dbmap::find<Product>(s, 1)->stock_qty, -4.75);
    EXPECT_EQ(dbmap::find<Product>(s, 1)->cost_price, 3.0); // a return leaves the cost alone
    const auto ledger = dbmap::select<InventoryLedger>(s, "ORDER BY id");
    const auto returns = dbmap::select<PurchaseReturn>(s, "ORDER BY id");
    ASSERT_EQ(ledger.size(), cases.size());
    ASSERT_EQ(returns.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ledger[i].change_qty, -cases[i].qty);
        EXPECT_EQ(ledger[i].reason, u"purchase_return"_s);
        EXPECT_EQ(ledger[i].reference_id, std::nullopt);
        EXPECT_EQ(ledger[i].notes, cases[i].notes);
        EXPECT_EQ(returns[i].supplier_id, 1);
        EXPECT_EQ(returns[i].product_id, 1);
        EXPECT_EQ(returns[i].po_id, std::nullopt);
        EXPECT_EQ(returns[i].qty, cases[i].qty);
        EXPECT_EQ(returns[i].unit_cost, 4.0);
        EXPECT_EQ(returns[i].reason, cases[i].stored_reason);
        EXPECT_EQ(returns[i].created_by_id, 9);
        EXPECT_TRUE(returns[i].created_at.has_value());
    }
}

TEST_F(PurchaseReturnsTest, ARefusedReturnKeepsNothing)
{
    EXPECT_THROW(purchase_returns::record_return(1, 1, 0, 1, {}, 1), std::invalid_argument);
    EXPECT_THROW(purchase_returns::record_return(1, 42, 1, 1, {}, 1), std::runtime_error);
    {
        auto s = get_session();
        // Only the insert of the return row is refused, so the untouched stock and empty ledger
        // below show that the call's writes stand or fall together.
        refuse_writes(s, "no_returns", "BEFORE INSERT ON purchase_returns", "returns are closed");
        s.commit();
    }
    try {
        purchase_returns::record_return(1, 1, 1, 1, {}, 1);
        ADD_FAILURE() << "the return was not refused";
    } catch (const DbError &e) {
        EXPECT_STREQ(e.what(), "returns are closed");
    }
    auto s = get_session();
    EXPECT_EQ(dbmap::find<Product>(s, 1)->stock_qty, 2.0);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM inventory_ledger"), 0);
}

TEST_F(PurchaseReturnsTest, ListShowsNewestFirstWithUtcTimes)
{
    {
        auto s = get_session();
        // The newer row names a supplier and a product that do not exist; it must still be listed,
        // with empty names.
        s.exec("INSERT INTO purchase_returns (supplier_id, product_id, qty, unit_cost, created_at) "
               "VALUES (1, 1, 2.5, 4, '2026-01-05 23:30:12.000000'), "
               "(77, 88, 1, 1, '2026-01-06 08:00:00.000000')");
        s.commit();
    }
    const auto rows = purchase_returns::list_returns();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].supplier_name, QString());
    EXPECT_EQ(rows[0].product_name, QString());
    EXPECT_EQ(rows[1].supplier_name, u"Acme"_s);
    EXPECT_EQ(rows[1].product_name, u"Tea"_s);
    EXPECT_EQ(rows[1].qty, 2.5);
    // Seconds are dropped, and 23:30 would move under any conversion to local time.
    EXPECT_EQ(rows[1].created_at, u"2026-01-05 23:30"_s);
}
