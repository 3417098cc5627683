// The charts above the report tables: what each plots equals its table's figures (a range
// across a month end with days without sales, a return, an unpaid sale), it is drawn in the
// colours of both themes, it goes into the exported workbook, and today's glance at the top.

#include "support/inventory_test_helpers.h"
#include "support/report_data.h"
#include "support/ui_fixture.h"
#include "support/xlsx_probe.h"

#include "core/currency.h"
#include "ui/reports/report_chart_view.h"
#include "ui/reports/reports_window.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QDateEdit>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

using Tab = ReportsWindow::Tab;

// "Rs. 1,234.50" -> 1234.5; "Rs. -2.00" -> -2 (the table's money texts).
double money_of(QString text)
{
    const bool negative = text.contains(u'-');
    text.remove(u"Rs. "_s).remove(u',').remove(u'-');
    return negative ? -text.toDouble() : text.toDouble();
}

// Seeds a small set of sales over five days, runs a report tab over them and reads back both the
// table cells and the series Qt Charts holds, so a test can compare the two without knowing how
// either was computed.
class ReportChartsTest : public UiTest
{
protected:
    // Holds the reports.view permission; the last part of the glance test uses a user without it.
    User owner;
    int64_t carl = 0, dana = 0, tea = 0, cake = 0;
    // Both ends are included: 30 and 31 January, then 1, 2 and 3 February, which gives the five
    // points the line charts are checked against.
    const QDate from{2026, 1, 30}, to{2026, 2, 3};

    void SetUp() override
    {
        UiTest::SetUp();
        owner = make_user(u"Olive"_s, u"manager"_s, {u"reports.view"_s});
        carl = add_user_row(u"Carl"_s);
        dana = add_user_row(u"Dana"_s);
        // The last argument is the cost, 2 for Tea and 5 for Cake. The cost of goods in the profit
        // test is built from these two figures.
        tea = add_product_row(u"Tea"_s, 10, 2);
        cake = add_product_row(u"Cake"_s, 20, 5);
    }

    int64_t sale(const QString &invoice, const QString &at, int64_t cashier,
                 const QString &customer, double total, const QString &status = u"paid"_s)
    {
        // The subtotal equals the total, with no discount or tax, so the amount given is the one a
        // report should show.
        SaleData d{invoice, at, cashier, customer, total, 0, 0, total};
        d.status = status;
        return add_sale_row(d);
    }

    // Two sales on the 30th, none on the 31st or the 1st, one on the 2nd (a return against it
    // and an unpaid sale beside it), one on the 3rd just before midnight.
    void seed_range()
    {
        // The 30th adds up to 30 + 20 = 50 over two sales by different cashiers.
        add_line_row(sale(u"INV-1"_s, u"2026-01-30 10:00:00.000000"_s, carl, u"Ann"_s, 30), tea, 3,
                     10, 30);
        add_line_row(
            sale(u"INV-2"_s, u"2026-01-30 18:00:00.000000"_s, dana, u"Walk-in Customer"_s, 20),
            cake, 1, 20, 20);
        // The sale's own total is 45 while its two lines add up to 20 + 30 = 50. Reports built on
        // sales therefore give 45 for this day and those built on lines give 50, which shows up
        // any mix-up between them.
        const int64_t third = sale(u"INV-3"_s, u"2026-02-02 09:00:00.000000"_s, carl, u"Ann"_s, 45);
        const int64_t line = add_line_row(third, tea, 2, 10, 20);
        add_line_row(third, cake, 1, 30, 30);
        // The return leaves the plotted figures alone: the day stays at 45 in the sales chart and
        // at 50 in the revenue line.
        add_return_row(third, line, tea, 1, true, carl, u"2026-02-02 15:00:00.000000"_s);
        // The held sale's 99 must appear in no chart; it would turn the 45 of this day into 144.
        add_line_row(
            sale(u"INV-4"_s, u"2026-02-02 12:00:00.000000"_s, carl, u"Ann"_s, 99, u"held"_s), tea,
            9, 11, 99);
        // Half a second before midnight on the last day, so an end of range cut at 23:59:59 would
        // lose this sale. The customer's name carries a hyphen and angle brackets, which must
        // survive as plain text.
        add_line_row(
            sale(u"INV-5"_s, u"2026-02-03 23:59:59.500000"_s, dana, u"T-Shirt <S> fan"_s, 10), tea,
            1, 10, 10);
    }

    void run(ReportsWindow &w, Tab tab)
    {
        // Showing a tab for the first time already runs it with its default dates, so the click
        // below is a further run with the range set here. This works for tabs that have date
        // fields; Inventory Valuation has none and would give a null pointer.
        w.tabs()->setCurrentIndex(tab);
        w.from_field(tab)->setDate(from);
        w.to_field(tab)->setDate(to);
        find_button(w.tabs()->widget(tab), u"Run"_s)->click();
    }
    // A new screen with the seeded range run on one tab, whose chart's lines must be these.
    std::unique_ptr<ReportsWindow> seeded_and_run(Tab tab,
                                                  const std::vector<std::vector<double>> &expected)
    {
        // The rows go in before the window exists because opening the window runs the sales report
        // at once.
        seed_range();
        auto w = std::make_unique<ReportsWindow>(owner);
        run(*w, tab);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns the window.
        EXPECT_EQ(lines(*w, tab), expected);
        return w;
    }

    static QString cell(ReportsWindow &w, Tab tab, int row, int column)
    {
        return w.table(tab)->model()->index(row, column).data().toString();
    }
    static int rows(ReportsWindow &w, Tab tab) { return w.table(tab)->model()->rowCount(); }

    // The y values of each line of the tab's chart, as Qt Charts holds them.
    static std::vector<std::vector<double>> lines(ReportsWindow &w, Tab tab)
    {
        // A series of another type fails the test but is skipped, so the remaining lines can still
        // be compared.
        std::vector<std::vector<double>> out;
        for (QAbstractSeries *s : w.chart(tab)->chart()->series()) {
            auto *line = qobject_cast<QLineSeries *>(s);
            EXPECT_NE(line, nullptr);
            if (!line)
                continue;
            out.emplace_back();
            for (const QPointF &p : line->points())
                out.back().push_back(p.y());
        }
        return out;
    }
    // The values of the tab's bars from the top down (the axis up the side starts at the
    // bottom) and the names on that axis in the same order.
    static std::pair<std::vector<double>, QStringList> bars_from_top(ReportsWindow &w, Tab tab)
    {
        // An empty series list is reported here, and value(0) below then gives null instead of
        // reading past the end. The caller gets two empty lists and stops at its own size check.
        const auto series = w.chart(tab)->chart()->series();
        EXPECT_EQ(series.size(), 1);
        auto *bars = qobject_cast<QHorizontalBarSeries *>(series.value(0));
        EXPECT_NE(bars, nullptr);
        std::pair<std::vector<double>, QStringList> out;
        if (!bars)
            return out;
        QBarSet *set = bars->barSets().front();
        // Bar sets and category axes count from the bottom of a horizontal chart, so both are read
        // backwards. Index 0 of the result is then the top bar, which matches row 0 of the table.
        for (int i = set->count() - 1; i >= 0; --i)
            out.first.push_back(set->at(i));
        const auto axes = bars->attachedAxes();
        for (QAbstractAxis *axis : axes)
            if (auto *names = qobject_cast<QBarCategoryAxis *>(axis))
                for (int i = names->count() - 1; i >= 0; --i)
                    out.second << names->at(i);
        return out;
    }
};

TEST_F(ReportChartsTest, SalesPerDayEqualTheTableDayByDay)
{
    // By day: 30 + 20 = 50 on the 30th, nothing on the 31st and the 1st, 45 on the 2nd and 10 on
    // the 3rd.
    const auto window = seeded_and_run(ReportsWindow::SALES_REPORT, {{50, 0, 0, 45, 10}});
    ReportsWindow &w = *window;
    const auto plotted = lines(w, ReportsWindow::SALES_REPORT);
    ASSERT_EQ(plotted.size(), 1u);
    // Each day's point is the sum of that day's Total cells; its count the number of its rows.
    const report_chart::Chart &chart = w.chart(ReportsWindow::SALES_REPORT)->data();
    ASSERT_EQ(chart.points.size(), 5);
    // Keyed by the date part of the table's third column. A day without sales has no rows, so
    // looking it up later creates a zero sum and a zero count, which is what the chart must plot
    // for it.
    std::map<QString, std::pair<double, int64_t>> by_day;
    for (int r = 0; r < rows(w, ReportsWindow::SALES_REPORT); ++r) {
        auto &day = by_day[cell(w, ReportsWindow::SALES_REPORT, r, 2).left(10)];
        day.first += money_of(cell(w, ReportsWindow::SALES_REPORT, r, 5));
        ++day.second;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(plotted[0][std::size_t(i)], by_day[chart.points[i]].first)
            << chart.points[i].toStdString();
        EXPECT_EQ(chart.counts[std::size_t(i)], by_day[chart.points[i]].second);
    }
    EXPECT_EQ(chart.points.front(), u"2026-01-30"_s);
    EXPECT_EQ(chart.points.back(), u"2026-02-03"_s);
    // Hovering a day shows its sales and their number.
    EXPECT_EQ(w.chart(ReportsWindow::SALES_REPORT)->tip_at(0),
              u"2026-01-30\nSales: Rs. 50.00\nSales count: 2"_s);
    EXPECT_EQ(w.chart(ReportsWindow::SALES_REPORT)->tip_at(1),
              u"2026-01-31\nSales: Rs. 0.00\nSales count: 0"_s);

    // The exported workbook plots the same numbers beside the table (six columns, a summary).
    QTemporaryDir dir;
    // The answer to the save dialog has to be queued before the click, because the export asks for
    // the file name while the click is being handled.
    prompts.save_files = {dir.filePath(u"sales.xlsx"_s)};
    find_button(w.tabs()->widget(ReportsWindow::SALES_REPORT), u"Export Excel"_s)->click();
    const QJsonObject cells = probe_xlsx(dir.filePath(u"sales.xlsx"_s))[u"cells"_s].toObject();
    // The table fills columns A to F. The chart's numbers start two columns further on at H, with
    // their headings in row 4.
    EXPECT_EQ(cells[u"H4"_s].toObject()[u"v"_s].toString(), u"Date"_s);
    // The five days stand in I5 to I9. They must be stored with the numeric type, as a chart in
    // the workbook cannot plot text.
    for (int i = 0; i < 5; ++i) {
        const QJsonObject value = cells[u"I%1"_s.arg(5 + i)].toObject();
        EXPECT_EQ(value[u"t"_s].toString(), u"n"_s);
        EXPECT_EQ(value[u"v"_s].toString().toDouble(), plotted[0][std::size_t(i)]);
    }
}

// Run again over the same figures, the chart on show stays as it is; a new sale, another
// currency symbol or the other theme redraws it.
TEST_F(ReportChartsTest, RunAgainRedrawsOnlyWhatChanged)
{
    const auto window = seeded_and_run(ReportsWindow::SALES_REPORT, {{50, 0, 0, 45, 10}});
    ReportsWindow &w = *window;
    ReportChartView *view = w.chart(ReportsWindow::SALES_REPORT);
    // The address of the first series tells whether the chart was rebuilt: a redraw replaces the
    // series objects, while a skipped one leaves them in place.
    const auto series = [&] { return view->chart()->series().value(0); };
    QAbstractSeries *shown = series();
    run(w, ReportsWindow::SALES_REPORT);
    EXPECT_EQ(series(), shown);

    // Falls on the 31st, a day that was empty until now, so the second point moves from 0 to 7 and
    // the others stay.
    add_line_row(sale(u"INV-6"_s, u"2026-01-31 11:00:00.000000"_s, carl, u"Ann"_s, 7), tea, 1, 7,
                 7);
    run(w, ReportsWindow::SALES_REPORT);
    EXPECT_EQ(lines(w, ReportsWindow::SALES_REPORT),
              (std::vector<std::vector<double>>{{50, 7, 0, 45, 10}}));
    // Taken afresh, because the new sale has replaced the series remembered earlier.
    shown = series();

    StoreSettings settings;
    settings.id = 1;
    settings.currency_symbol = u"$"_s;
    inventory_test::insert_row(settings);
    // The symbol is remembered between reads, so a new settings row alone would leave "Rs. " on
    // show.
    forget_currency_symbol(); // as saving the store settings does
    run(w, ReportsWindow::SALES_REPORT);
    // The plotted values are the same as before; the changed symbol by itself must be enough to
    // redraw, or the tips would keep the old one.
    EXPECT_NE(series(), shown);
    EXPECT_EQ(view->tip_at(1), u"2026-01-31\nSales: $7.00\nSales count: 1"_s);
    shown = series();

    const ReportChartView::Colours before = view->colours();
    // Switches to whichever theme is not applied. An empty style sheet counts as not light, so
    // light is chosen then.
    apply_stylesheet(qApp->styleSheet() == LIGHT_STYLESHEET ? u"dark"_s : u"light"_s);
    run(w, ReportsWindow::SALES_REPORT);
    EXPECT_NE(series(), shown);
    EXPECT_FALSE(view->colours() == before);
    // The style sheet belongs to the application and would otherwise carry over into tests that
    // run later in the same process.
    qApp->setStyleSheet(QString());
}

TEST_F(ReportChartsTest, ProfitAndLossPerDayAddUpToTheTablesColumns)
{
    // Revenue comes from the line totals, hence 50 on the 2nd. Costs are 3 x 2 + 5 = 11, then 2 x
    // 2 + 5 = 9, then 2, and gross profit is the difference: 39, 41 and 8.
    const auto window = seeded_and_run(ReportsWindow::PROFIT_LOSS,
                                       {{50, 0, 0, 50, 10}, {11, 0, 0, 9, 2}, {39, 0, 0, 41, 8}});
    ReportsWindow &w = *window;
    const auto plotted = lines(w, ReportsWindow::PROFIT_LOSS);
    ASSERT_EQ(plotted.size(), 3u);
    // Revenue, COGS and Gross Profit: each line adds up to its column.
    for (int series = 0; series < 3; ++series) {
        // The table has a row per product and the chart a point per day, so only the sums can be
        // compared. For revenue, Tea 60 + Cake 50 and 50 + 50 + 10 both give 110.
        double column = 0, line = 0;
        for (int r = 0; r < rows(w, ReportsWindow::PROFIT_LOSS); ++r)
            column += money_of(cell(w, ReportsWindow::PROFIT_LOSS, r, 2 + series));
        for (const double v : plotted[std::size_t(series)])
            line += v;
        EXPECT_DOUBLE_EQ(line, column) << series;
    }
}

TEST_F(ReportChartsTest, RankingsPlotTheirFirstTenRows)
{
    seed_range();
    // Eleven more products, cashiers and customers push each ranking past ten rows. Quantities run
    // from 11 to 21 and amounts from 100 to 1100, above the seeded ones and without ties, so the
    // order is fixed.
    for (int i = 1; i <= 11; ++i) {
        const int64_t p = add_product_row(u"Product %1"_s.arg(i));
        const int64_t cashier = add_user_row(u"Cashier %1"_s.arg(i));
        add_line_row(sale(u"INV-P%1"_s.arg(i), u"2026-02-01 10:00:00.000000"_s, cashier,
                          u"Customer %1"_s.arg(i), 100.0 * i),
                     p, 10 + i, 1, 100.0 * i);
    }
    ReportsWindow w(owner);
    // Top Products is ranked by quantity, a plain number, and the other two by money, so the
    // column to compare and the way to parse it differ.
    struct Case {
        Tab tab;
        int value_column;
        bool money;
    } cases[] = {{ReportsWindow::TOP_PRODUCTS, 1, false},
                 {ReportsWindow::SALES_BY_CASHIER, 2, true},
                 {ReportsWindow::SALES_BY_CUSTOMER, 2, true}};
    for (const Case &c : cases) {
        run(w, c.tab);
        // With ten rows or fewer the cut after the tenth would go untested.
        ASSERT_GT(rows(w, c.tab), 10) << c.tab;
        const auto [values, names] = bars_from_top(w, c.tab);
        const report_chart::Chart &chart = w.chart(c.tab)->data();
        ASSERT_EQ(values.size(), 10u) << c.tab;
        ASSERT_EQ(names.size(), 10) << c.tab;
        for (int r = 0; r < 10; ++r) {
            const QString shown = cell(w, c.tab, r, c.value_column);
            EXPECT_DOUBLE_EQ(values[std::size_t(r)], c.money ? money_of(shown) : shown.toDouble())
                << c.tab << " row " << r;
            // The chart's own data is in table order, while the axis names were turned round by
            // bars_from_top; both have to name the same row.
            EXPECT_EQ(chart.points[r], cell(w, c.tab, r, 0));
            EXPECT_EQ(names[r], cell(w, c.tab, r, 0));
            // The tip repeats the cell's text, so its formatting must match the table's as well as
            // its value.
            EXPECT_EQ(w.chart(c.tab)->tip_at(r),
                      cell(w, c.tab, r, 0) + u"\n"_s + chart.series[0].name + u": "_s + shown);
        }
    }
}

TEST_F(ReportChartsTest, ShiftsOverAndShortAroundZero)
{
    // Each shift opens with 100 in cash and no sales are seeded in this test, so the cash expected
    // at closing is 100 as well: closing with 95 is 5 short and with 110 is 10 over.
    auto shift = [](int64_t cashier, const char *opened, std::optional<double> closing) {
        auto s = get_session();
        Shift sh;
        sh.cashier_id = cashier;
        sh.opening_cash = 100;
        sh.closing_cash = closing;
        sh.opened_at = QString::fromLatin1(opened);
        // Without a closing amount the closing time stays unset too, which leaves the shift open.
        if (closing)
            sh.closed_at = QString::fromLatin1(opened);
        dbmap::insert(s, sh);
        s.commit();
    };
    shift(carl, "2026-01-30 08:00:00.000000", 95);
    shift(dana, "2026-01-31 08:00:00.000000", 110);
    shift(carl, "2026-02-02 08:00:00.000000", std::nullopt); // still open: no column
    ReportsWindow w(owner);
    run(w, ReportsWindow::SHIFTS);
    const auto series = w.chart(ReportsWindow::SHIFTS)->chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto *columns = qobject_cast<QStackedBarSeries *>(series.front());
    ASSERT_NE(columns, nullptr);
    // One set holds the surpluses and the other the shortages, with an entry per closed shift in
    // both. The entry that does not apply is 0, so the two add up to the difference: 0 + -5 and 10
    // + 0.
    ASSERT_EQ(columns->barSets().size(), 2);
    QBarSet *over = columns->barSets()[0];
    QBarSet *short_set = columns->barSets()[1];
    ASSERT_EQ(over->count(), 2);
    // Oldest first; the table lists the newest first.
    const std::vector<double> expected = {-5, 10};
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(over->at(i) + short_set->at(i), expected[std::size_t(i)]);
        EXPECT_GE(over->at(i), 0);
        EXPECT_LE(short_set->at(i), 0);
        // The table has three rows, the open shift at row 0. Chart index 0 is therefore row 2 and
        // index 1 is row 1.
        EXPECT_DOUBLE_EQ(expected[std::size_t(i)],
                         money_of(cell(w, ReportsWindow::SHIFTS, 2 - i, 7)));
    }
}

TEST_F(ReportChartsTest, DrawnInTheColoursOfEachTheme)
{
    seed_range();
    QColor backgrounds[2];
    int mode_index = 0;
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        // Applied before the window is built, so the chart takes its colours from this theme from
        // the start.
        apply_stylesheet(mode);
        ReportsWindow w(owner);
        w.resize(1366 - 260, 720);
        w.show();
        run(w, ReportsWindow::TOP_PRODUCTS);
        ReportChartView *view = w.chart(ReportsWindow::TOP_PRODUCTS);
        // Lets the pending layout and paint events run; heights and axis labels are not final
        // until then.
        QApplication::processEvents();
        ASSERT_GE(view->height(), 140);
        for (QAbstractAxis *axis : view->chart()->axes())
            EXPECT_FALSE(axis->labelsTruncated()) << mode.toStdString();
        const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const ReportChartView::Colours &colours = view->colours();
        // Compares channel by channel. Flat areas must match exactly, while text gets a tolerance
        // of 40 because smoothed letter edges blend into the background.
        auto near = [](QRgb a, const QColor &b, int tolerance) {
            return std::abs(qRed(a) - b.red()) <= tolerance &&
                   std::abs(qGreen(a) - b.green()) <= tolerance &&
                   std::abs(qBlue(a) - b.blue()) <= tolerance;
        };
        int background = 0, bars = 0, text = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                background += near(px, colours.background, 0);
                bars += near(px, colours.series[0], 0);
                text += near(px, colours.text, 40);
            }
        // Counts are set against the grabbed image's own size, which can differ from the widget's
        // on a scaled display.
        const int all = image.width() * image.height();
        EXPECT_GT(background, all / 3) << mode.toStdString();
        EXPECT_GT(bars, 500) << mode.toStdString();              // the two products' bars
        EXPECT_GT(text, 50) << mode.toStdString();               // names and money on the axes
        // If background and bars covered the whole image, the axes and their labels would be
        // missing.
        EXPECT_LT(background + bars, all) << mode.toStdString(); // something else is drawn
        backgrounds[mode_index++] = colours.background;
    }
    qApp->setStyleSheet(QString());
    EXPECT_NE(backgrounds[0], backgrounds[1]);
    EXPECT_LT(backgrounds[0].lightness(), 60);  // dark
    EXPECT_GT(backgrounds[1].lightness(), 200); // light
}

TEST_F(ReportChartsTest, TodaysGlanceAtTheTop)
{
    const QDate today = QDate::currentDate();
    // Noon keeps the sales well away from both ends of the day.
    auto at = [](const QDate &d) { return d.toString(u"yyyy-MM-dd 12:00:00.000000"_s); };
    // Two paid sales make 1,000 + 500.50 = 1,500.50, an average of 750.25. The held one counts
    // neither in the sum nor in the number.
    sale(u"T-1"_s, at(today), carl, u"Ann"_s, 1000);
    sale(u"T-2"_s, at(today), carl, u"Ann"_s, 500.5);
    sale(u"T-3"_s, at(today), carl, u"Ann"_s, 77, u"held"_s);
    // Exactly seven days back is the day compared with; the sale six days back must not slip into
    // that figure.
    sale(u"W-1"_s, at(today.addDays(-7)), carl, u"Ann"_s, 40);
    sale(u"Y-1"_s, at(today.addDays(-6)), carl, u"Ann"_s, 9);
    ReportsWindow w(owner);
    ASSERT_NE(w.glance(), nullptr);
    EXPECT_EQ(w.glance()->text(), u"Today's Sales: Rs. 1,500.50   Sales: 2   Average Sale: Rs. "
                                  u"750.25   Same Day Last Week: Rs. 40.00 (1 sales)"_s);
    EXPECT_EQ(w.glance()->textFormat(), Qt::PlainText);
    // Read again on the next opening.
    sale(u"T-4"_s, at(today), carl, u"Ann"_s, 0.5);
    ReportsWindow again(owner);
    EXPECT_TRUE(again.glance()->text().startsWith(u"Today's Sales: Rs. 1,501.00   Sales: 3"_s));

    // A user without the reports.view permission gets no glance at all, not an empty label.
    const User clerk = make_user(u"Clerk"_s, u"cashier"_s, {});
    ReportsWindow without(clerk);
    EXPECT_EQ(without.glance(), nullptr);
}

TEST_F(ReportChartsTest, EveryChartedTabFitsTheScreenWithItsTable)
{
    seed_range();
    ReportsWindow w(owner);
    w.resize(1366 - 260, 720);
    w.show();
    // Goes through the tabs by number, so a tab added before TAB_COUNT is checked without a change
    // here.
    for (int t = 0; t < ReportsWindow::TAB_COUNT; ++t) {
        const auto tab = static_cast<Tab>(t);
        w.tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        // The chart pointer is null exactly for the tabs has_chart denies; callers rely on that to
        // know whether to use it.
        EXPECT_EQ(w.chart(tab) != nullptr, ReportsWindow::has_chart(tab)) << t;
        if (!w.chart(tab))
            continue;
        // Chart and table share the height of the page, so a minimum for one must not squeeze the
        // other below its own.
        EXPECT_GE(w.chart(tab)->height(), 140) << t;
        EXPECT_GE(w.table(tab)->height(), 150) << t;
        // The chart stands above its table.
        EXPECT_LT(w.chart(tab)->mapTo(&w, QPoint(0, 0)).y(),
                  w.table(tab)->mapTo(&w, QPoint(0, 0)).y());
    }
    EXPECT_LE(w.minimumSizeHint().height(), 720);
}

} // namespace
