// The figures the report charts plot: per day of a range (days without sales at 0, a range
// across a month end, an unpaid sale and a return that change nothing), the first ten of a
// ranking, the axes' ticks and labels, and today's glance.

#include "support/app_fixture.h"
#include "support/report_data.h"

#include "core/database/session.h"
#include "services/reports/report_chart.h"
#include "services/reports/reports.h"

#include <numeric>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

// Checks the figures behind the report charts against a small set of sales with known sums, and
// against the tables that show the same sales. SetUp() stores the products, sales, lines and one
// return, and the tests then ask for charts over RANGE or add rows of their own first. The sales
// chart is built in two ways, from table rows through days_of_table() and grouped by the database,
// and both must agree. The ReportChartAxes tests need no database: they call the tick, label and
// name functions directly with tables of inputs and expected results.
class ReportChartData : public DbTest
{
protected:
    // 2026-01-30 to 2026-02-03: two sales on the 30th, none on the 31st or the 1st, one on the
    // 2nd with a sale-wide discount (and a return against it, and an unpaid sale beside it),
    // one on the 3rd at 23:59:59.5.
    const reports::Range RANGE = reports::range_of(QDate(2026, 1, 30), QDate(2026, 2, 3));
    int64_t tea = 0, cake = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        tea = add_product_row(u"Tea"_s, 10, 2);
        cake = add_product_row(u"Cake"_s, 20, 5);
        add_line_row(sale(u"INV-1"_s, u"2026-01-30 10:00:00.000000"_s, 30), tea, 3, 10, 30);
        add_line_row(sale(u"INV-2"_s, u"2026-01-30 18:00:00.000000"_s, 20), cake, 1, 20, 20);
        // The sale's total is 45 while its lines add up to 20 + 30 = 50. The gap is the sale-wide
        // discount, and it tells figures taken from sales apart from figures taken from lines.
        const int64_t third = sale(u"INV-3"_s, u"2026-02-02 09:00:00.000000"_s, 45);
        const int64_t tea_line = add_line_row(third, tea, 2, 10, 20);
        add_line_row(third, cake, 1, 30, 30);
        add_return_row(third, tea_line, tea, 1, true, std::nullopt,
                       u"2026-02-02 15:00:00.000000"_s);
        SaleData held{u"INV-4"_s, u"2026-02-02 12:00:00.000000"_s};
        held.grand_total = 99;
        held.status = u"held"_s;
        add_line_row(add_sale_row(held), tea, 9, 11, 99);
        // Half a second before midnight: a range that ended at 23:59:59 would lose this sale.
        add_line_row(sale(u"INV-5"_s, u"2026-02-03 23:59:59.500000"_s, 10), tea, 1, 10, 10);
        // Outside the range on both sides.
        add_line_row(sale(u"INV-0"_s, u"2026-01-29 23:59:59.000000"_s, 7), tea, 1, 7, 7);
        // Midnight after the last day, the first moment that must not count.
        add_line_row(sale(u"INV-6"_s, u"2026-02-04 00:00:00.000000"_s, 8), tea, 1, 8, 8);
    }

    // Returns the new sale's id, so a line can be added in the same expression. The total is
    // stored as given and not worked out from lines, so a test may also store a sale without any.
    static int64_t sale(const QString &invoice, const QString &at, double total)
    {
        return add_sale_row({invoice, at, std::nullopt, u"Walk-in Customer"_s, total, 0, 0, total});
    }

    // As the Sales Report builds it: from the rows of its table as they go by.
    report_chart::PerDay days_of_table(const reports::Range &range)
    {
        // The days come from the range and not from the rows, which is how a day without sales
        // keeps its place with a 0.
        report_chart::PerDay days = reports::sales_per_day_of(range);
        reports::for_each_daily_sale(
            range, [&](const reports::DailySaleBytes &s) { reports::add_sale_to_day(days, s); });
        return days;
    }
};

// The points expected of both daily charts over RANGE, the two days without sales included.
const QStringList DAYS = {u"2026-01-30"_s, u"2026-01-31"_s, u"2026-02-01"_s, u"2026-02-02"_s,
                          u"2026-02-03"_s};

TEST_F(ReportChartData, SalesPerDayEqualTheTablesSalesWithZeroDays)
{
    const report_chart::Chart chart = reports::sales_per_day_chart(days_of_table(RANGE));
    EXPECT_EQ(chart.kind, report_chart::Kind::DAILY_LINES);
    EXPECT_EQ(chart.points, DAYS);
    ASSERT_EQ(chart.series.size(), 1u);
    // The 30th is 30 + 20. The 2nd is the 45 of INV-3 alone: the held 99 is left out and the
    // return takes nothing off.
    EXPECT_EQ(chart.series[0].values, (std::vector<double>{50, 0, 0, 45, 10}));
    EXPECT_EQ(chart.counts, (std::vector<int64_t>{2, 0, 0, 1, 1}));
    // The same figures as the table's rows, summed.
    double table_total = 0;
    // Both sides come to 105.
    for (const auto &s : reports::daily_sales(RANGE))
        table_total += s.grand_total;
    const auto &v = chart.series[0].values;
    EXPECT_DOUBLE_EQ(std::accumulate(v.begin(), v.end(), 0.0), table_total);
    // Grouped by the database, for the glance: the same days.
    const report_chart::PerDay grouped = reports::sales_per_day(RANGE);
    // Two separate calculations of the same days; a change to what counts as a sale has to reach
    // both.
    EXPECT_EQ(grouped.sums(reports::GRAND_TOTAL), v);
    EXPECT_EQ(grouped.counts(), chart.counts);
}

TEST_F(ReportChartData, ProfitAndLossPerDayAddUpToTheRows)
{
    const reports::ProfitLoss pl = reports::profit_loss(RANGE);
    const report_chart::Chart chart = reports::profit_loss_chart(pl);
    EXPECT_EQ(chart.points, DAYS);
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(chart.series[0].name, u"Revenue"_s);
    // Revenue here is the sum of the line totals, so the 2nd shows 50 where the sales chart shows
    // 45.
    EXPECT_EQ(chart.series[0].values, (std::vector<double>{50, 0, 0, 50, 10}));
    EXPECT_EQ(chart.series[1].name, u"COGS"_s);
    // Quantity times cost price, with tea at 2 and cake at 5: 3 x 2 + 1 x 5 = 11 on the 30th, 2 x
    // 2 + 1 x 5 = 9 on the 2nd.
    EXPECT_EQ(chart.series[1].values, (std::vector<double>{11, 0, 0, 9, 2}));
    EXPECT_EQ(chart.series[2].name, u"Gross Profit"_s);
    EXPECT_EQ(chart.series[2].values, (std::vector<double>{39, 0, 0, 41, 8}));
    double revenue = 0, cogs = 0;
    for (const auto &p : pl.products) {
        revenue += p.revenue;
        // Over the range 6 teas cost 12 and 2 cakes cost 10, together 22, which is also 11 + 9 + 2
        // from the chart.
        cogs += p.qty * p.cost_price;
    }
    auto sum = [](const std::vector<double> &v) {
        return std::accumulate(v.begin(), v.end(), 0.0);
    };
    EXPECT_DOUBLE_EQ(sum(chart.series[0].values), revenue);
    EXPECT_DOUBLE_EQ(sum(chart.series[1].values), cogs);
    EXPECT_DOUBLE_EQ(sum(chart.series[2].values), revenue - cogs);
}

TEST_F(ReportChartData, ProfitAndLossPerDayWithProductIdsFarApart)
{
    {
        auto s = get_session();
        s.exec("INSERT INTO products (id, sku, name, sale_price, cost_price, is_active) "
               "VALUES (900000000, 'FAR', 'Far', 1, 3, 1)");
        // Sale 1 is INV-1, the first sale SetUp() stores, so this line falls on the 30th. Storing
        // another sale before it would move the line to a different day.
        s.exec("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, line_total) "
               "VALUES (1, 900000000, 4, 1, 4)");
        // A line whose product is gone counts nowhere, as in the rows.
        s.exec("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, line_total) "
               "VALUES (1, 900000001, 4, 1, 1000)");
        s.commit();
    }
    const report_chart::Chart chart = reports::profit_loss_chart(reports::profit_loss(RANGE));
    // The far product adds 4 to the 30th's revenue, 50 to 54, and 4 x 3 = 12 to its cost, 11 to
    // 23. The 1000 of the line without a product would show at once.
    EXPECT_EQ(chart.series[0].values, (std::vector<double>{54, 0, 0, 50, 10}));
    EXPECT_EQ(chart.series[1].values, (std::vector<double>{23, 0, 0, 9, 2}));
}

TEST_F(ReportChartData, ARangeEndingBeforeItStartsHasNoDays)
{
    // The dates are swapped on purpose. The result must be an empty chart, not an error and not
    // the days in reverse.
    const auto backwards = reports::range_of(QDate(2026, 2, 3), QDate(2026, 1, 30));
    EXPECT_TRUE(reports::sales_per_day_chart(days_of_table(backwards)).empty());
    EXPECT_TRUE(reports::profit_loss_chart(reports::profit_loss(backwards)).empty());
}

TEST_F(ReportChartData, RankingsShowTheirFirstTen)
{
    // Quantities run from 101 to 112 and amounts from 100 to 1200, rising together, so P12 leads
    // whether the ranking goes by quantity or by amount. Tea and cake sold far fewer, so they stay
    // out of the first ten.
    for (int i = 1; i <= 12; ++i) {
        const int64_t p = add_product_row(u"P%1"_s.arg(i, 2, 10, QChar(u'0')));
        add_line_row(sale(u"INV-P%1"_s.arg(i), u"2026-02-01 10:00:00.000000"_s, 100.0 * i), p,
                     100 + i, 1, 100.0 * i);
    }
    const auto products = reports::top_products(RANGE);
    const report_chart::Chart top = reports::top_products_chart(products);
    EXPECT_EQ(top.kind, report_chart::Kind::HORIZONTAL_BARS);
    EXPECT_EQ(top.unit, report_chart::Unit::GENERAL);
    ASSERT_EQ(top.points.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // The chart must keep the order of the table's rows as well as their figures.
        EXPECT_EQ(top.points[i], products[std::size_t(i)].name);
        EXPECT_EQ(top.series[0].values[std::size_t(i)], products[std::size_t(i)].qty);
    }
    EXPECT_EQ(top.points.front(), u"P12"_s);

    const auto customers = reports::sales_by_customer(RANGE);
    const report_chart::Chart named = reports::named_totals_chart(customers, u"Customer"_s);
    EXPECT_EQ(named.unit, report_chart::Unit::MONEY);
    // The counted sales all name the same customer, so this ranking has one entry and the chart
    // one point: ten is a limit, not a fixed length.
    ASSERT_EQ(named.points, QStringList{u"Walk-in Customer"_s});
    EXPECT_EQ(named.series[0].values.front(), customers.front().revenue);
}

TEST_F(ReportChartData, TodaysGlanceAndTheSameDayLastWeek)
{
    // Read once, so the stored sales and the query mean the same day even if midnight passes
    // during the test.
    const QDate today = QDate::currentDate();
    auto at = [](const QDate &d, const char *time) {
        return d.toString(u"yyyy-MM-dd "_s) + QString::fromLatin1(time);
    };
    // The first moment of the day and its last tenth of a second both count: 10 + 25 = 35, an
    // average of 17.5.
    sale(u"T-1"_s, at(today, "00:00:00.000000"), 10);
    sale(u"T-2"_s, at(today, "23:59:59.900000"), 25);
    sale(u"W-1"_s, at(today.addDays(-7), "12:00:00.000000"), 40);
    // Yesterday's 1000 belongs to neither day and would swamp either total if it slipped in.
    sale(u"Y-1"_s, at(today.addDays(-1), "12:00:00.000000"), 1000);
    const reports::TodayGlance g = reports::today_glance(today);
    EXPECT_EQ(g.today.count, 2);
    EXPECT_DOUBLE_EQ(g.today.total, 35);
    EXPECT_DOUBLE_EQ(g.today.average(), 17.5);
    EXPECT_EQ(g.last_week.count, 1);
    EXPECT_DOUBLE_EQ(g.last_week.total, 40);
}

TEST(ReportChartAxes, RoundTicksCoverTheValuesAndZero)
{
    // The first two numbers are the plotted range, the other three the expected axis. Zero is on
    // the axis even when no value is near it: 3 to 47 starts at 0, and -7.5 to -1 ends at 0. A
    // range of 0 to 0 still gets an axis from 0 to 1.
    struct Case {
        double min, max;
        double low, high, step;
    } cases[] = {
        {0, 0, 0, 1, 0.2},      {0, 95, 0, 100, 20},  {3, 47, 0, 50, 10},
        {-12, 30, -20, 30, 10}, {-7.5, -1, -8, 0, 2}, {0, 1234567, 0, 1500000, 500000},
    };
    for (const Case &c : cases) {
        const report_chart::Ticks t = report_chart::nice_ticks(c.min, c.max);
        EXPECT_DOUBLE_EQ(t.low, c.low) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(t.high, c.high) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(t.values.front(), c.low);
        EXPECT_DOUBLE_EQ(t.values.back(), c.high);
    }
}

TEST(ReportChartAxes, LabelsInTheStoresFormat)
{
    EXPECT_EQ(report_chart::value_label(1234.5, report_chart::Unit::MONEY, u"Rs. "_s),
              u"Rs. 1,234.50"_s);
    // The minus sign follows the currency sign.
    EXPECT_EQ(report_chart::value_label(-20, report_chart::Unit::MONEY, u"$"_s), u"$-20.00"_s);
    // A general value ignores the currency it is given.
    EXPECT_EQ(report_chart::value_label(3.75, report_chart::Unit::GENERAL, u"$"_s), u"3.75"_s);
    EXPECT_EQ(report_chart::short_name(u"T-Shirt <S>"_s, 20), u"T-Shirt <S>"_s);
    // The ellipsis counts towards the limit: 9 letters and the mark make 10.
    EXPECT_EQ(report_chart::short_name(QString(200, u'x'), 10), QString(9, u'x') + u"…"_s);
}

TEST(ReportChartAxes, DayLabelsSpreadWithTheLastAlwaysShown)
{
    // The expected steps equal (count - 1) / (max - 1) rounded up: 30 / 7 gives 5, 30 / 9 gives 4
    // and 364 / 7 is exactly 52. With no more days than labels, each day has its own.
    struct Case {
        int count, max;
        std::vector<int> positions;
    } cases[] = {
        {0, 8, {}},
        {1, 8, {0}},
        {5, 8, {0, 1, 2, 3, 4}},
        {31, 8, {0, 5, 10, 15, 20, 25, 30}},
        {31, 10, {0, 4, 8, 12, 16, 20, 24, 30}}, // 28 would crowd the last
        {365, 8, {0, 52, 104, 156, 208, 260, 312, 364}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(report_chart::label_positions(c.count, c.max), c.positions) << c.count;
}

} // namespace
