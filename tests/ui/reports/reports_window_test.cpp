// The Reports screen on real data: each tab's rows and summary against the worked figures,
// range edges, empty ranges, lazy runs, click-through and export from a tab.

#include "support/report_data.h"
#include "support/ui_fixture.h"
#include "support/xlsx_probe.h"

#include "ui/reports/invoice_detail_dialog.h"
#include "ui/reports/purchase_order_detail_dialog.h"
#include "ui/reports/report_chart_view.h"
#include "ui/reports/reports_window.h"

#include <QDateEdit>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

// The time is appended as given, so tests can store it with or without a fraction of a second; the
// reports have to accept both forms.
QString stamp(const QDate &d, const QString &time)
{
    return d.toString(u"yyyy-MM-dd "_s) + time;
}

// Fills the store with rows whose results are worked out by hand, then drives the window through
// its tabs, date fields and buttons and compares the displayed text.
class ReportsWindowTest : public UiTest
{
protected:
    User owner;
    // Dates are relative to the current day because the tabs start with ranges that end today.
    QDate today = QDate::currentDate();
    int64_t cashier = 0;
    // Restarts at 1 for each test, since the fixture is built anew, so the first worked sale is
    // "INV-1".
    int next_invoice = 1;

    void SetUp() override
    {
        UiTest::SetUp();
        owner = make_user(u"Olive"_s, u"manager"_s, {u"reports.view"_s});
        cashier = add_user_row(u"Carl"_s);
    }

    // Returns the display text of a row. The row is not checked here, so tests assert the row
    // count first where it could differ.
    static QStringList row(ReportsWindow &w, ReportsWindow::Tab tab, int r)
    {
        QStringList out;
        auto *m = w.table(tab)->model();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(r, c).data().toString();
        return out;
    }
    static int rows(ReportsWindow &w, ReportsWindow::Tab tab)
    {
        return w.table(tab)->model()->rowCount();
    }
    static void show_tab(ReportsWindow &w, ReportsWindow::Tab tab)
    {
        w.tabs()->setCurrentIndex(tab);
    }
    static void press_run(ReportsWindow &w, ReportsWindow::Tab tab)
    {
        // Inventory Valuation has no date range and its button is called "Refresh"; looking for
        // "Run" there would find nothing.
        find_button(w.tabs()->widget(tab),
                    tab == ReportsWindow::INVENTORY_VALUATION ? u"Refresh"_s : u"Run"_s)
            ->click();
    }

    // The worked sale: one line, price 100, quantity 2, 10 % product discount, 5 % tax.
    int64_t worked_sale(const QString &created_at, double sale_discount = 0.0, int64_t product = 0)
    {
        // Passing a product lets several sales add up in one report row; 0 creates a new one with
        // price 100 and cost 60.
        if (!product)
            product = add_product_row(u"Widget"_s, 100, 60);
        // 2 x 100 - 20 + 9 = 189, less the discount on the whole sale. With 18.90 off, the grand
        // total is 170.10.
        const double grand = 189.0 - sale_discount;
        const int64_t sale =
            add_sale_row({u"INV-%1"_s.arg(next_invoice++), created_at, cashier,
                          u"Walk-in Customer"_s, 200, 20 + sale_discount, 9, grand});
        // The line keeps its 189 whatever the sale-wide discount. Reports that add up lines and
        // those that add up sales therefore differ by that discount.
        add_line_row(sale, product, 2, 100, 189, 9);
        return sale;
    }
};

TEST_F(ReportsWindowTest, TabsInOrderRunLazilyWithTheirDefaultDates)
{
    worked_sale(stamp(today, u"10:00:00.000000"_s));
    ReportsWindow w(owner);
    QStringList captions;
    for (int i = 0; i < w.tabs()->count(); ++i)
        captions << w.tabs()->tabText(i);
    // The doubled ampersand is how a tab caption shows a single one; one alone would mark a
    // keyboard shortcut.
    EXPECT_EQ(captions,
              (QStringList{u"Sales Report"_s, u"Profit && Loss"_s, u"Inventory Valuation"_s,
                           u"Top Products"_s, u"Sales by Cashier"_s, u"Sales by Customer"_s,
                           u"Sales Returns"_s, u"Purchase Report"_s, u"Purchase Returns"_s,
                           u"Shifts"_s}));
    EXPECT_EQ(w.tabs()->currentIndex(), ReportsWindow::SALES_REPORT);
    // Opening the screen runs the first tab without a click, and the others wait until they are
    // shown.
    EXPECT_EQ(w.run_count(ReportsWindow::SALES_REPORT), 1);
    for (int t = 1; t < ReportsWindow::TAB_COUNT; ++t)
        EXPECT_EQ(w.run_count(static_cast<ReportsWindow::Tab>(t)), 0) << t;
    EXPECT_EQ(rows(w, ReportsWindow::SALES_REPORT), 1);
    // Entering the screen builds the page on show alone: one table, one chart.
    EXPECT_EQ(w.findChildren<QTableView *>().size(), 1);
    EXPECT_EQ(w.findChildren<ReportChartView *>().size(), 1);

    // The sales report starts with today alone, the other dated tabs with the last thirty days.
    EXPECT_EQ(w.from_field(ReportsWindow::SALES_REPORT)->date(), today);
    EXPECT_EQ(w.to_field(ReportsWindow::SALES_REPORT)->date(), today);
    for (auto t :
         {ReportsWindow::PROFIT_LOSS, ReportsWindow::TOP_PRODUCTS, ReportsWindow::SALES_BY_CASHIER,
          ReportsWindow::SALES_BY_CUSTOMER, ReportsWindow::SALES_RETURNS,
          ReportsWindow::PURCHASE_REPORT, ReportsWindow::PURCHASE_RETURNS, ReportsWindow::SHIFTS}) {
        EXPECT_EQ(w.from_field(t)->date(), today.addDays(-30)) << t;
        EXPECT_EQ(w.to_field(t)->date(), today) << t;
    }
    // Stock is valued as it stands now, so this tab has no range and hands out null instead of a
    // date field.
    EXPECT_EQ(w.from_field(ReportsWindow::INVENTORY_VALUATION), nullptr);

    show_tab(w, ReportsWindow::TOP_PRODUCTS);
    // A page built later is in its tab and shown with it at once.
    EXPECT_TRUE(w.table(ReportsWindow::TOP_PRODUCTS)->isVisibleTo(&w));
    EXPECT_TRUE(w.tabs()->currentWidget()->isAncestorOf(w.table(ReportsWindow::TOP_PRODUCTS)));
    // Leaving a tab and coming back keeps its result: both run counts stay at 1.
    show_tab(w, ReportsWindow::SALES_REPORT);
    show_tab(w, ReportsWindow::TOP_PRODUCTS);
    EXPECT_EQ(w.run_count(ReportsWindow::TOP_PRODUCTS), 1);
    EXPECT_EQ(w.run_count(ReportsWindow::SALES_REPORT), 1);

    // A changed date alone runs nothing; Run does.
    w.from_field(ReportsWindow::TOP_PRODUCTS)->setDate(today.addDays(1));
    // Still the row from the earlier run, although the new range would no longer contain it.
    EXPECT_EQ(rows(w, ReportsWindow::TOP_PRODUCTS), 1);
    press_run(w, ReportsWindow::TOP_PRODUCTS);
    EXPECT_EQ(w.run_count(ReportsWindow::TOP_PRODUCTS), 2);
    EXPECT_EQ(rows(w, ReportsWindow::TOP_PRODUCTS), 0); // From after To: nothing
}

TEST_F(ReportsWindowTest, SalesReportRowsSummaryAndRangeEdges)
{
    const QDate day = today.addDays(-3);
    // The first and the last moment of the day, one stored without a fraction and one with. As
    // text, "23:59:59.500000" sorts after "23:59:59", so an upper bound without a fraction would
    // drop the second.
    const int64_t first = worked_sale(stamp(day, u"00:00:00"_s));
    add_sale_row({u"INV-late"_s, stamp(day, u"23:59:59.500000"_s), {}, {}, 10, 1, 0.5, 9.5});
    // Midnight of the next day belongs to that day and must stay out of the range.
    add_sale_row({u"INV-next"_s, stamp(day.addDays(1), u"00:00:00.000000"_s), cashier});
    // A pending sale inside the range, which must be missing from both the rows and the sums.
    add_sale_row(
        {u"INV-held"_s, stamp(day, u"12:00:00"_s), cashier, {}, 5, 0, 0, 5, {}, u"pending"_s});
    ReportsWindow w(owner);
    // The range starts as today, and the sales here are two and three days old. The summary still
    // lists its amounts, as zeros.
    EXPECT_EQ(rows(w, ReportsWindow::SALES_REPORT), 0);
    EXPECT_EQ(w.summary(ReportsWindow::SALES_REPORT)->text(),
              u"Sales: 0   Subtotal: Rs. 0.00   Tax: Rs. 0.00   Discount: Rs. 0.00   "
              u"Grand Total: Rs. 0.00"_s);

    w.from_field(ReportsWindow::SALES_REPORT)->setDate(day);
    w.to_field(ReportsWindow::SALES_REPORT)->setDate(day);
    press_run(w, ReportsWindow::SALES_REPORT);
    ASSERT_EQ(rows(w, ReportsWindow::SALES_REPORT), 2);
    EXPECT_EQ(row(w, ReportsWindow::SALES_REPORT, 0),
              (QStringList{u"INV-1"_s, u"Carl"_s, stamp(day, u"00:00"_s), u"Rs. 200.00"_s,
                           u"Rs. 9.00"_s, u"Rs. 189.00"_s}));
    // The table leaves the cell empty for a missing cashier, where the invoice dialog shows a
    // dash.
    EXPECT_EQ(row(w, ReportsWindow::SALES_REPORT, 1)[1], QString()); // no cashier
    EXPECT_EQ(row(w, ReportsWindow::SALES_REPORT, 1)[2], stamp(day, u"23:59"_s));
    // Over both sales: 200 + 10 = 210, 9 + 0.50 = 9.50, 20 + 1 = 21 and 189 + 9.50 = 198.50.
    EXPECT_EQ(w.summary(ReportsWindow::SALES_REPORT)->text(),
              u"Sales: 2   Subtotal: Rs. 210.00   Tax: Rs. 9.50   Discount: Rs. 21.00   "
              u"Grand Total: Rs. 198.50"_s);

    // A click on a row opens that sale's invoice.
    prompts.dialogs = {[&](QDialog &d) {
        // The dialog is handed to this callback while it is open and has to be closed here for the
        // click to return.
        EXPECT_NE(dynamic_cast<InvoiceDetailDialog *>(&d), nullptr);
        d.accept();
    }};
    auto *table = w.table(ReportsWindow::SALES_REPORT);
    // Setting the current cell opens nothing by itself. The signal is emitted by hand in place of
    // a mouse click, and exactly one dialog must follow.
    table->setCurrentIndex(table->model()->index(0, 2));
    Q_EMIT table->clicked(table->currentIndex());
    ASSERT_EQ(prompts.of_kind(u"exec"_s).size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Invoice Detail"_s);
    (void)first;
}

TEST_F(ReportsWindowTest, ProfitAndLossSumsRevenueOverSalesNotOverLines)
{
    const int64_t widget = add_product_row(u"Widget"_s, 100, 60);
    worked_sale(stamp(today, u"09:00:00"_s), 0.0, widget);
    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::PROFIT_LOSS);
    ASSERT_EQ(rows(w, ReportsWindow::PROFIT_LOSS), 1);
    // The row takes the line total including its tax: 189 - 2 x 60 = 69.
    EXPECT_EQ(row(w, ReportsWindow::PROFIT_LOSS, 0),
              (QStringList{u"Widget"_s, u"2"_s, u"Rs. 189.00"_s, u"Rs. 120.00"_s, u"Rs. 69.00"_s}));
    // The summary leaves the tax out: 189 - 9 = 180, less 120 is 60, and 60 / 180 is 33.3%. It is
    // therefore lower than the 69 in the row.
    EXPECT_EQ(w.summary(ReportsWindow::PROFIT_LOSS)->text(),
              u"Net Sales Revenue: Rs. 180.00    COGS: Rs. 120.00    Gross Profit: Rs. 60.00"
              u"    Gross Margin: 33.3%"_s);

    // A second sale of two lines with a sale-wide discount: its revenue counts once.
    const int64_t bolt = add_product_row(u"Bolts <M8> & Nuts"_s, 10, 4);
    // The discount of 18.90 brings this sale to 170.10; the bolt line added next raises it by 30
    // to 200.10.
    const int64_t sale = worked_sale(stamp(today, u"10:00:00"_s), 18.9, widget);
    add_line_row(sale, bolt, 3, 10, 30);
    {
        // The sale row was written before the second line, so its totals are brought into step
        // here. The block ends the session before the report runs.
        auto s = get_session();
        auto st = s.prepare("UPDATE sales SET subtotal = 230, grand_total = 200.10 WHERE id = ?");
        dbmap::bind_all(st, sale);
        st.exec();
        s.commit();
    }
    press_run(w, ReportsWindow::PROFIT_LOSS);
    ASSERT_EQ(rows(w, ReportsWindow::PROFIT_LOSS), 2);
    // The two sales share one product row: 2 x 189 = 378 and 4 x 60 = 240. The sale-wide discount
    // does not show up in the rows.
    EXPECT_EQ(
        row(w, ReportsWindow::PROFIT_LOSS, 0),
        (QStringList{u"Widget"_s, u"4"_s, u"Rs. 378.00"_s, u"Rs. 240.00"_s, u"Rs. 138.00"_s}));
    EXPECT_EQ(row(w, ReportsWindow::PROFIT_LOSS, 1),
              (QStringList{u"Bolts <M8> & Nuts"_s, u"3"_s, u"Rs. 30.00"_s, u"Rs. 12.00"_s,
                           u"Rs. 18.00"_s}));
    // Net revenue 180 + (200.10 - 9) = 371.10; COGS 252; profit 119.10; margin 32.1 %.
    EXPECT_EQ(w.summary(ReportsWindow::PROFIT_LOSS)->text(),
              u"Net Sales Revenue: Rs. 371.10    COGS: Rs. 252.00    Gross Profit: Rs. 119.10"
              u"    Gross Margin: 32.1%"_s);

    // An empty range: three zero amounts and 0.0 %.
    w.from_field(ReportsWindow::PROFIT_LOSS)->setDate(today.addDays(-60));
    // Ends forty days ago, before either sale. A margin over no revenue must come out as 0.0% and
    // not as the result of a division by zero.
    w.to_field(ReportsWindow::PROFIT_LOSS)->setDate(today.addDays(-40));
    press_run(w, ReportsWindow::PROFIT_LOSS);
    EXPECT_EQ(rows(w, ReportsWindow::PROFIT_LOSS), 0);
    EXPECT_EQ(w.summary(ReportsWindow::PROFIT_LOSS)->text(),
              u"Net Sales Revenue: Rs. 0.00    COGS: Rs. 0.00    Gross Profit: Rs. 0.00"
              u"    Gross Margin: 0.0%"_s);
}

TEST_F(ReportsWindowTest, ProfitAndLossWithASaleWideDiscount)
{
    worked_sale(stamp(today, u"09:00:00"_s), 18.9);
    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::PROFIT_LOSS);
    // The product row is the same as without the discount, because it is built from the line.
    EXPECT_EQ(row(w, ReportsWindow::PROFIT_LOSS, 0)[4], u"Rs. 69.00"_s);
    // The summary does take the discount in: 170.10 - 9 = 161.10, less 120 is 41.10, and 41.10 /
    // 161.10 is 25.5%.
    EXPECT_EQ(w.summary(ReportsWindow::PROFIT_LOSS)->text(),
              u"Net Sales Revenue: Rs. 161.10    COGS: Rs. 120.00    Gross Profit: Rs. 41.10"
              u"    Gross Margin: 25.5%"_s);
}

TEST_F(ReportsWindowTest, TopProductsCashiersAndCustomers)
{
    const int64_t tea = add_product_row(u"Tea"_s, 10, 5);
    const int64_t cake = add_product_row(u"Cake"_s, 10, 5, 0, false); // inactive still listed
    const int64_t dana = add_user_row(u"Dana"_s);
    const int64_t s1 = add_sale_row(
        {u"A"_s, stamp(today, u"08:00:00"_s), cashier, u"Walk-in Customer"_s, 0, 0, 0, 15});
    // Fractional quantities: 1.5 here and 2.25 in the second sale make 3.75, shown without padding
    // zeros.
    add_line_row(s1, tea, 1.5, 10, 15);
    const int64_t s2 = add_sale_row(
        {u"B"_s, stamp(today.addDays(-2), u"08:00:00"_s), dana, u"Ann"_s, 0, 0, 0, 42.5});
    add_line_row(s2, tea, 2.25, 10, 22.5);
    add_line_row(s2, cake, 2, 10, 20);
    // Neither this sale nor the next has lines. They count for cashiers and customers, whose
    // figures come from the sale's total, but add nothing to the products.
    add_sale_row({u"C"_s, stamp(today, u"09:00:00"_s), {}, std::nullopt, 0, 0, 0, 7});
    add_sale_row({u"D"_s, stamp(today, u"09:30:00"_s), cashier, u"ann"_s, 0, 0, 0, 3});

    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::TOP_PRODUCTS);
    ASSERT_EQ(rows(w, ReportsWindow::TOP_PRODUCTS), 2);
    // Tea is sold in two sales, 15 + 22.50 = 37.50; the last column counts the sales.
    EXPECT_EQ(row(w, ReportsWindow::TOP_PRODUCTS, 0),
              (QStringList{u"Tea"_s, u"3.75"_s, u"Rs. 37.50"_s, u"2"_s}));
    EXPECT_EQ(row(w, ReportsWindow::TOP_PRODUCTS, 1),
              (QStringList{u"Cake"_s, u"2"_s, u"Rs. 20.00"_s, u"1"_s}));

    show_tab(w, ReportsWindow::SALES_BY_CASHIER);
    ASSERT_EQ(rows(w, ReportsWindow::SALES_BY_CASHIER), 2); // the sale without one is left out
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CASHIER, 0),
              (QStringList{u"Dana"_s, u"1"_s, u"Rs. 42.50"_s}));
    // Carl's two sales are 15 + 3 = 18, so the larger amount of Dana's single sale puts her first.
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CASHIER, 1),
              (QStringList{u"Carl"_s, u"2"_s, u"Rs. 18.00"_s}));

    show_tab(w, ReportsWindow::SALES_BY_CUSTOMER);
    // Names are grouped exactly as stored: "Ann" and "ann" stay apart, and so do the stored
    // walk-in name and the null one, even though both are displayed alike.
    ASSERT_EQ(rows(w, ReportsWindow::SALES_BY_CUSTOMER), 4);
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CUSTOMER, 0),
              (QStringList{u"Ann"_s, u"1"_s, u"Rs. 42.50"_s}));
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CUSTOMER, 1),
              (QStringList{u"Walk-in Customer"_s, u"1"_s, u"Rs. 15.00"_s}));
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CUSTOMER, 2),
              (QStringList{u"Walk-in Customer"_s, u"1"_s, u"Rs. 7.00"_s})); // a null name
    EXPECT_EQ(row(w, ReportsWindow::SALES_BY_CUSTOMER, 3),
              (QStringList{u"ann"_s, u"1"_s, u"Rs. 3.00"_s}));
}

TEST_F(ReportsWindowTest, InventoryValuation)
{
    // By name as SQLite orders text, byte by byte: capitals before small letters, accented
    // letters after both; equal names by id.
    add_product_row(u"\u00c9mile"_s, 1, 0, 0);
    add_product_row(u"anchor"_s, 1, 0, 0);
    add_product_row(u"Bolt"_s, 1, 2.5, 5);
    // Stock can be below zero, and its value is then negative: -3 x 10 = -30.
    add_product_row(u"Anchor"_s, 1, 10, -3);
    // An inactive product is left out of rows and total; its 50 x 100 would otherwise dominate the
    // sum.
    add_product_row(u"Old"_s, 1, 100, 50, false);
    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::INVENTORY_VALUATION);
    ASSERT_EQ(rows(w, ReportsWindow::INVENTORY_VALUATION), 4);
    QStringList names;
    for (int r = 0; r < 4; ++r)
        names << row(w, ReportsWindow::INVENTORY_VALUATION, r)[1];
    // The first bytes decide: A is 0x41, B 0x42, a 0x61, and the accented capital starts with 0xC3
    // in UTF-8.
    EXPECT_EQ(names, (QStringList{u"Anchor"_s, u"Bolt"_s, u"anchor"_s, u"\u00c9mile"_s}));
    EXPECT_EQ(
        row(w, ReportsWindow::INVENTORY_VALUATION, 0),
        (QStringList{u"SKU-Anchor"_s, u"Anchor"_s, u"-3"_s, u"Rs. 10.00"_s, u"Rs. -30.00"_s}));
    EXPECT_EQ(row(w, ReportsWindow::INVENTORY_VALUATION, 1)[4], u"Rs. 12.50"_s);
    // 5 x 2.50 - 3 x 10 = -17.50; the two products with no stock add nothing.
    EXPECT_EQ(w.summary(ReportsWindow::INVENTORY_VALUATION)->text(),
              u"Total stock value: Rs. -17.50"_s);
}

TEST_F(ReportsWindowTest, SalesReturnsValuedAtTheBasePrice)
{
    const int64_t widget = add_product_row(u"Widget"_s, 100, 60);
    const int64_t sale = worked_sale(stamp(today, u"09:00:00"_s), 0.0, widget);
    // The return has to name the sale line it belongs to, and worked_sale gives back only the
    // sale. That sale has a single line, so the query cannot pick the wrong one.
    const int64_t line = [&] {
        auto s = get_session();
        return *dbmap::scalar<int64_t>(s, "SELECT id FROM sale_items WHERE sale_id = ?", sale);
    }();
    const int64_t rita = add_user_row(u"Rita"_s);
    add_return_row(sale, line, widget, 2, true, rita, stamp(today, u"11:00:00.250000"_s));
    add_return_row(sale, line, widget, 0.5, false, {}, stamp(today, u"12:00:00"_s));
    // Belongs to no sale, so there is no price to value it at: the amount is 0 and the invoice
    // cell is empty.
    add_return_row({}, {}, widget, 1, false, {}, stamp(today, u"13:00:00"_s));
    // One tenth of a second before the default range begins. Counting it would add 900 to the
    // total.
    add_return_row(sale, line, widget, 9, true, {}, stamp(today.addDays(-31), u"23:59:59.9"_s));
    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::SALES_RETURNS);
    ASSERT_EQ(rows(w, ReportsWindow::SALES_RETURNS), 3);
    // Newest first, so the return without a sale, entered at 13:00, leads the list.
    EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, 0),
              (QStringList{QString(), u"Widget"_s, u"1"_s, u"Rs. 0.00"_s, u"No"_s, QString(),
                           stamp(today, u"13:00"_s)}));
    // 0.5 x 100 = 50. The price before discount and tax is used; the price actually paid, 189 / 2
    // = 94.50 each, would give 47.25.
    EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, 1)[3], u"Rs. 50.00"_s);
    EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, 2),
              (QStringList{u"INV-1"_s, u"Widget"_s, u"2"_s, u"Rs. 200.00"_s, u"Yes"_s, u"Rita"_s,
                           stamp(today, u"11:00"_s)}));
    // 200 + 50 + 0 = 250. The return of unknown value still counts as one of the three.
    EXPECT_EQ(w.summary(ReportsWindow::SALES_RETURNS)->text(),
              u"Returns: 3   Total Value: Rs. 250.00"_s);

    auto *table = w.table(ReportsWindow::SALES_RETURNS);
    table->setCurrentIndex(table->model()->index(0, 1)); // no sale: nothing opens
    Q_EMIT table->clicked(table->currentIndex());
    EXPECT_TRUE(prompts.of_kind(u"exec"_s).empty());
    prompts.dialogs = {[](QDialog &d) { d.reject(); }};
    // Row 2 belongs to the worked sale. A different column is used here, as the whole row leads to
    // the invoice.
    table->setCurrentIndex(table->model()->index(2, 4));
    Q_EMIT table->clicked(table->currentIndex());
    ASSERT_EQ(prompts.of_kind(u"exec"_s).size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Invoice Detail"_s);

    // Products are named as they are now: renamed by another program (or till) since the tab
    // last ran, gone, or never named.
    const int64_t gone = add_product_row(u"Gone"_s);
    add_return_row({}, {}, gone, 1, false, {}, stamp(today, u"14:00:00"_s));
    // Removed once the return is stored, which leaves a return pointing at a product that no
    // longer exists.
    delete_product_row(gone);
    add_return_row({}, {}, {}, 1, false, {}, stamp(today, u"15:00:00"_s));
    // Written outside the window's own calls, so nothing tells it of the change; the next run has
    // to read the name again.
    exec_elsewhere("UPDATE products SET name = 'Widget <b>Mk 2</b>' WHERE id = " +
                   std::to_string(widget));
    press_run(w, ReportsWindow::SALES_RETURNS);
    ASSERT_EQ(rows(w, ReportsWindow::SALES_RETURNS), 5);
    // The two returns added last are now on top: row 0 never had a product, and row 1 had the
    // deleted one. Both names are empty.
    EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, 0)[1], QString());
    EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, 1)[1], QString());
    // The three older returns moved down by two rows and carry the new name, shown with its tags
    // as plain text.
    for (int r = 2; r < 5; ++r)
        EXPECT_EQ(row(w, ReportsWindow::SALES_RETURNS, r)[1], u"Widget <b>Mk 2</b>"_s) << r;
}

TEST_F(ReportsWindowTest, PurchaseReportAndPurchaseReturns)
{
    const int64_t sup = add_supplier_row(u"Acme & Sons"_s);
    const int64_t bolt = add_product_row(u"Bolt"_s);
    const int64_t po = add_po_row(u"PO-1"_s, sup, u"cancelled"_s, stamp(today, u"23:30:00"_s));
    // The order's value is 10 x 4.50 + 3 x 2.00 = 51.00 over two lines.
    add_po_line_row(po, bolt, 10, 4.5);
    add_po_line_row(po, bolt, 3, 2.0);
    // This supplier id is not stored and the order has no lines. It must still be listed, with an
    // empty supplier, a line count of 0 and a value of 0.
    add_po_row(u"PO-0"_s, sup + 50, u"draft"_s, stamp(today.addDays(-1), u"08:00:00"_s));
    add_purchase_return_row(sup, bolt, 1.5, 3.0, stamp(today, u"07:45:10"_s));

    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::PURCHASE_REPORT);
    ASSERT_EQ(rows(w, ReportsWindow::PURCHASE_REPORT), 2);
    // The cancelled order is listed and counted like the others, and its date appears without the
    // time.
    EXPECT_EQ(row(w, ReportsWindow::PURCHASE_REPORT, 0),
              (QStringList{u"PO-1"_s, u"Acme & Sons"_s, u"cancelled"_s,
                           today.toString(u"yyyy-MM-dd"_s), u"2"_s, u"Rs. 51.00"_s}));
    EXPECT_EQ(row(w, ReportsWindow::PURCHASE_REPORT, 1),
              (QStringList{u"PO-0"_s, QString(), u"draft"_s,
                           today.addDays(-1).toString(u"yyyy-MM-dd"_s), u"0"_s, u"Rs. 0.00"_s}));
    EXPECT_EQ(w.summary(ReportsWindow::PURCHASE_REPORT)->text(),
              u"Purchase Orders: 2   Total Order Value: Rs. 51.00"_s);
    prompts.dialogs = {[](QDialog &d) {
        EXPECT_NE(dynamic_cast<PurchaseOrderDetailDialog *>(&d), nullptr);
        d.accept();
    }};
    auto *table = w.table(ReportsWindow::PURCHASE_REPORT);
    table->setCurrentIndex(table->model()->index(0, 3));
    Q_EMIT table->clicked(table->currentIndex());
    EXPECT_EQ(prompts.last().title, u"Purchase Order Detail"_s);

    show_tab(w, ReportsWindow::PURCHASE_RETURNS);
    ASSERT_EQ(rows(w, ReportsWindow::PURCHASE_RETURNS), 1);
    // 1.5 x 3.00 = 4.50. Unlike the purchase report, this one shows the time as well, cut to the
    // minute.
    EXPECT_EQ(row(w, ReportsWindow::PURCHASE_RETURNS, 0),
              (QStringList{u"Acme & Sons"_s, u"Bolt"_s, u"1.5"_s, u"Rs. 3.00"_s, u"Rs. 4.50"_s,
                           stamp(today, u"07:45"_s)}));
    EXPECT_EQ(w.summary(ReportsWindow::PURCHASE_RETURNS)->text(),
              u"Returns: 1   Total Value: Rs. 4.50"_s);
}

TEST_F(ReportsWindowTest, ExportFromATabUsesItsTitleFileNameAndSummary)
{
    worked_sale(stamp(today, u"09:00:00"_s));
    QTemporaryDir dir;
    ReportsWindow w(owner);
    show_tab(w, ReportsWindow::PROFIT_LOSS);
    auto *tab = w.tabs()->widget(ReportsWindow::PROFIT_LOSS);

    // Typed without an extension, so the export has to add ".xlsx"; the message below must name
    // the file really written.
    prompts.save_files = {dir.filePath(u"pl"_s)};
    find_button(tab, u"Export Excel"_s)->click();
    // The suggested name is made from the report's title "Profit and Loss", with underscores for
    // the spaces, and not from the tab's caption.
    EXPECT_EQ(prompts.last_save_dir, u"Profit_and_Loss.xlsx"_s);
    EXPECT_EQ(prompts.last_filter, u"Excel Files (*.xlsx)"_s);
    EXPECT_EQ(prompts.last().title, u"Exported"_s);
    EXPECT_EQ(prompts.last().text, u"Saved to:\n"_s + dir.filePath(u"pl.xlsx"_s));
    const QJsonObject book = probe_xlsx(dir.filePath(u"pl.xlsx"_s));
    const QJsonObject cells = book[u"cells"_s].toObject();
    EXPECT_EQ(book[u"active"_s].toString(), u"Profit and Loss"_s);
    // The summary stands in A2 and the first data row in row 5, so the workbook carries the same
    // text as the screen.
    EXPECT_EQ(cells[u"A2"_s].toObject()[u"v"_s].toString(),
              w.summary(ReportsWindow::PROFIT_LOSS)->text());
    EXPECT_EQ(cells[u"A5"_s].toObject()[u"v"_s].toString(), u"Widget"_s);

    // An extension in capitals is recognised as it is, and no second one is added.
    prompts.save_files = {dir.filePath(u"PL.PDF"_s)};
    find_button(tab, u"Export PDF"_s)->click();
    EXPECT_EQ(prompts.last_save_dir, u"Profit_and_Loss.pdf"_s);
    EXPECT_EQ(prompts.last().text, u"Saved to:\n"_s + dir.filePath(u"PL.PDF"_s));

    // An empty report: the file dialog first, then "Nothing to Export", and no file.
    show_tab(w, ReportsWindow::PURCHASE_RETURNS);
    prompts.save_files = {dir.filePath(u"none.pdf"_s)};
    find_button(w.tabs()->widget(ReportsWindow::PURCHASE_RETURNS), u"Export PDF"_s)->click();
    EXPECT_EQ(prompts.last().title, u"Nothing to Export"_s);
    EXPECT_EQ(prompts.last().text, u"This report has no rows to export."_s);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"none.pdf"_s)));

    // Cancelled file dialog: nothing at all.
    const auto before = prompts.calls.size();
    // An empty file name stands for a cancelled dialog. The button belongs to the Profit and Loss
    // page, which has rows, so a missing message is not due to an empty report.
    prompts.save_files = {QString()};
    find_button(tab, u"Export PDF"_s)->click();
    // The one additional call is the file dialog itself; neither a success nor an error message
    // follows it.
    EXPECT_EQ(prompts.calls.size(), before + 1);
    // Confirms that the queued file names were used up, so no export skipped its dialog.
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(ReportsWindowTest, FitsTheScreen)
{
    ReportsWindow w(owner);
    w.show();
    // The window has to be able to shrink to this size; a single wide tab or date row would raise
    // the minimum for the whole screen.
    EXPECT_LE(w.minimumSizeHint().width(), 1366 - 260);
    EXPECT_LE(w.minimumSizeHint().height(), 720);
}

} // namespace
