#include "support/app_fixture.h"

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
    EXPECT_EQ(product->stock_qty, -1.5);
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

TEST_F(StockTest, AnAdjustmentThatCannotBeWrittenKeepsNothing)
{
    EXPECT_THROW(stock::record_adjustment(42, 1.0, u"ghost"_s), std::runtime_error);
    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM inventory_ledger"), 0);
}
