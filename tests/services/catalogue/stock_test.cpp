/*
 * Checks that a manual stock adjustment changes the product's stock and writes a ledger row as one
 * unit. Products are inserted by SQL and committed first, then adjusted through the stock service,
 * and the outcome is read back in a new session. Each adjustment starts from the stock the
 * previous one stored, so the order of the steps matters.
 */
#include "support/app_fixture.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/catalogue/stock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

class StockTest : public DbTest {};

TEST_F(StockTest, EveryAdjustmentMovesStockTogetherWithItsLedgerRow)
{
    {
        auto s = get_session();
        // A stock left unset by another program counts as 0.
        s.exec("INSERT INTO products (sku, name, sale_price, is_active) VALUES ('a', 'A', 1, 0)");
        s.commit();
    }
    // Only an empty note is replaced by the standard text; a note of two spaces is stored as it
    // is.
    struct Step {
        double change;
        QString notes, stored_notes;
    };
    for (const auto &step : {Step{3.0, u""_s, u"manual adjustment"_s},
                             Step{-5.0, u"broken"_s, u"broken"_s},
                             Step{0.5, u"  "_s, u"  "_s}})
        stock::record_adjustment(1, step.change, step.notes);

    auto s = get_session();
    const auto product = dbmap::find<Product>(s, 1);
    // 0 + 3 - 5 + 0.5 = -1.5: stock may go below zero, and an inactive product can be adjusted
    // too.
    EXPECT_EQ(product->stock_qty, -1.5);
    // Ordered by id so that ledger[0] to ledger[2] match the three steps.
    const auto ledger = dbmap::select<InventoryLedger>(s, "ORDER BY id");
    ASSERT_EQ(ledger.size(), 3u);
    double sum = 0;
    for (const auto &row : ledger) {
        EXPECT_EQ(row.product_id, 1);
        EXPECT_EQ(row.reason, u"adjustment"_s);
        EXPECT_EQ(row.reference_id, std::nullopt);
        sum += row.change_qty;
    }
    EXPECT_EQ(sum, -1.5);
    EXPECT_EQ(ledger[0].notes, u"manual adjustment"_s);
    EXPECT_EQ(ledger[1].notes, u"broken"_s);
    EXPECT_EQ(ledger[2].notes, u"  "_s);
}

// The stored stock is the sum rounded to six decimals, always read back as a number with a
// fraction part, whole or not.
TEST_F(StockTest, StoredStockIsTheSumRoundedToSixDecimals)
{
    {
        auto s = get_session();
        s.exec("INSERT INTO products (sku, name, sale_price, stock_qty) VALUES ('a', 'A', 1, 5)");
        s.commit();
    }
    // The steps add up from 5. What rounding drops is lost for good: 1e-7 leaves 0.0, the next
    // step starts from there, and 2.0 + 0.0000006 then rounds up to 2.000001.
    const struct {
        double change;
        double stored;
    } steps[] = {
        {0.1, 5.1},
        {0.9, 6.0},
        {0.2, 6.2},
        {-6.5, -0.3},
        {0.3, 0.0},
        {1e-7, 0.0},
        {2.0000004, 2.0},
        {0.0000006, 2.000001},
        {-2.000001, 0.0},
        {7.0, 7.0},
        {123456789.25, 123456796.25},
    };
    for (const auto &step : steps) {
        stock::record_adjustment(1, step.change, {});
        auto s = get_session();
        // Compared exactly, not within a tolerance, so 6.2 - 6.5 has to be stored as -0.3 without
        // a trailing error.
        EXPECT_EQ(dbmap::scalar<double>(s, "SELECT stock_qty FROM products WHERE id = 1"),
                  step.stored)
            << step.change;
        // A file keeps it as a real even where it is whole (a server's column is one by type).
        if (!database_is_shared()) {
            EXPECT_EQ(
                dbmap::scalar<QString>(s, "SELECT typeof(stock_qty) FROM products WHERE id = 1"),
                u"real"_s)
                << step.change;
        }
    }
}

TEST_F(StockTest, AnAdjustmentThatCannotBeWrittenKeepsNothing)
{
    // No product has id 42 here. The call must throw and also leave no ledger row behind.
    EXPECT_THROW(stock::record_adjustment(42, 1.0, u"ghost"_s), std::runtime_error);
    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM inventory_ledger"), 0);
}
