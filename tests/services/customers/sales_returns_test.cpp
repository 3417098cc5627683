// The returns service alone: the remainder rule and the checks made inside the write.

#include "support/app_fixture.h"
#include "support/report_data.h"

#include "core/database/mapper.h"
#include "services/customers/sales_returns.h"

using namespace Qt::StringLiterals;
using namespace report_data;
using sales_returns::Outcome;

namespace
{

TEST(SalesReturnsRemainder, CrumbsBelowHalfACentCountAsNothingLeft)
{
    struct Case {
        double sold, returned, remaining;
    } cases[] = {
        {1, 0.2 + 0.7 + 0.1, 0}, {3, 1, 2},       {3, 3, 0},     {3, 4, 0},
        {1, 0.996, 0},           {1, 0.99, 0.01}, {2.5, 0, 2.5},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(sales_returns::remaining_qty(c.sold, c.returned), c.remaining, 1e-12)
            << c.sold << " - " << c.returned;
}

class SalesReturnsService : public DbTest
{
};

TEST_F(SalesReturnsService, RefusesMoreThanWhatIsLeftInsideTheWrite)
{
    const int64_t tea = add_product_row(u"Tea"_s, 10, 5, 0.1);
    const int64_t sale = add_sale_row({u"INV-1"_s, u"2026-03-01 09:05:00"_s});
    const int64_t line = add_line_row(sale, tea, 2, 10, 20);
    // Another till returned 1.5 after this one read the line.
    add_return_row(sale, line, tea, 1.5, false, {}, u"2026-03-02 10:00:00"_s);

    EXPECT_EQ(sales_returns::record_return(line, 0.6, {}, true, {}), Outcome::ExceedsRemaining);
    EXPECT_EQ(sales_returns::record_return(line, 0.5, {}, true, {}), Outcome::Recorded);
    EXPECT_EQ(sales_returns::record_return(line, 0.01, {}, true, {}), Outcome::ExceedsRemaining);
    EXPECT_EQ(sales_returns::record_return(line + 99, 0.01, {}, true, {}), Outcome::LineMissing);

    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM returns"), 2);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM inventory_ledger"), 1);
    // 0.1 + 0.5 is stored rounded to six decimals.
    EXPECT_EQ(dbmap::scalar<double>(s, "SELECT stock_qty FROM products WHERE id = ?", tea), 0.6);
}

// The search matches invoice numbers, customer names and cashier names ignoring the case of
// A-Z; a typed backslash is a character like any other, "%" and "_" stay wildcards.
TEST_F(SalesReturnsService, SearchTreatsABackslashAsTextInAnyLetterCase)
{
    const int64_t carl = add_user_row(u"Carl Cashier"_s);
    const int64_t back = add_user_row(u"Back\\Office"_s);
    const int64_t first = add_sale_row({u"INV\\001"_s, u"2026-03-01 09:00:00.000000"_s, carl});
    const int64_t second =
        add_sale_row({u"INV-002"_s, u"2026-03-02 09:00:00.000000"_s, {}, u"O'Neil \\ Sons"_s});
    const int64_t third =
        add_sale_row({u"INV-003"_s, u"2026-03-03 09:00:00.000000"_s, back, u"Dana"_s});
    const struct {
        QString text;
        std::vector<int64_t> found; // newest first
    } cases[] = {
        {u"inv\\0"_s, {first}},
        {u"\\"_s, {third, second, first}},
        {u"o'neil \\ S"_s, {second}},
        {u"BACK\\o"_s, {third}},
        {u"\\%1"_s, {first}},
        {u"\\_0"_s, {first}},
        {u"\\\\"_s, {}},
        {u"\\s"_s, {}},
        {u"carl"_s, {first}},
    };
    for (const auto &c : cases) {
        std::vector<int64_t> found;
        for (const sales_returns::SaleMatch &m : sales_returns::search_sales(c.text))
            found.push_back(m.id);
        EXPECT_EQ(found, c.found) << c.text.toStdString();
    }
}

TEST_F(SalesReturnsService, LoadSaleOfAMissingIdIsNothing)
{
    EXPECT_FALSE(sales_returns::load_sale(42));
    EXPECT_FALSE(sales_returns::read_line(42));
}

} // namespace
