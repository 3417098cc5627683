// The Reports screen on this run's shop (scripts/bench runs it on 100,000, 1,000,000 and
// 3,000,000 sales, each over the year ending on the day of generation): each tab run over its
// default range and over the whole year until its table holds the rows and the screen is
// painted, beside its limit: the same rows read by a bare sqlite3 statement plus one paint of
// the same shown screen; the tabs with a chart also over the year with their table alone, which
// their chart may exceed by 10 %. Also entering the screen and showing each tab once, and the
// Returns screen's search.

#include "bench_support.h"

#include "core/database/session.h"
#include "core/database/sqlite_connection.h"
#include "services/reports/reports.h"
#include "ui/customers/returns_window.h"
#include "ui/reports/reports_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
#define COUNTED " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3 "
const char *const PRODUCT_SALES =
    "SELECT p.id, p.name, COALESCE(SUM(si.qty), 0), COALESCE(SUM(si.line_total), 0), "
    "COUNT(si.id), COALESCE(p.cost_price, 0) FROM sales s JOIN sale_items si ON "
    "si.sale_id = s.id JOIN products p ON p.id = si.product_id WHERE" COUNTED
    "GROUP BY p.id ORDER BY 4 DESC, p.name, p.id";

struct TabMeasure {
    ReportsWindow::Tab tab;
    const char *name;
    void (ReportsWindow::*run)();
    // The bare statements of the rows it shows; ?1, ?2 the range, ?3 the counted status.
    std::vector<const char *> sql;
    // The first statement's rows put in name order in memory by this column (its column 0 the
    // id), faster than SQLite's sorter; -1: in the statement's own order.
    int sort_column = -1;
    // When set, the limit of the first statement's rows is this instead (see product_sales).
    int64_t (*bare)(const QStringList &range) = nullptr;
};

// The fastest known way to the per-product totals of the counted sales: their lines stepped
// bare and summed into an array by product id, the products' names and costs stepped, the sold
// ones put in order of revenue. (SQLite's GROUP BY over a year of lines is several times
// slower.)
int64_t product_sales(const QStringList &range)
{
    sqlite3 *db = db_connection().getHandle();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(id) FROM products", -1, &st, nullptr);
    const int64_t max_id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    struct Totals {
        double qty = 0, revenue = 0;
        int64_t lines = 0;
    };
    std::vector<Totals> sold(std::size_t(max_id) + 1);
    sqlite3_prepare_v2(db,
                       "SELECT si.product_id, si.qty, si.line_total FROM sales s JOIN sale_items "
                       "si ON si.sale_id = s.id WHERE" COUNTED,
                       -1, &st, nullptr);
    for (int i = 0; i < range.size(); ++i) {
        const QByteArray bytes = range[i].toUtf8();
        sqlite3_bind_text(st, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st, 0);
        if (id <= 0 || id > max_id)
            continue;
        Totals &t = sold[std::size_t(id)];
        t.qty += sqlite3_column_double(st, 1);
        t.revenue += sqlite3_column_double(st, 2);
        ++t.lines;
    }
    sqlite3_finalize(st);
    std::vector<std::pair<double, int64_t>> order;
    sqlite3_prepare_v2(db, "SELECT id, name, cost_price FROM products", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st, 0);
        if (id > 0 && id <= max_id && sold[std::size_t(id)].lines)
            order.emplace_back(-sold[std::size_t(id)].revenue, id);
    }
    sqlite3_finalize(st);
    std::sort(order.begin(), order.end());
    return int64_t(order.size());
}

const TabMeasure TABS[] = {
    {ReportsWindow::SALES_REPORT, "SalesReport", &ReportsWindow::run_daily_sales,
     {"SELECT s.id, s.invoice_no, u.name, s.created_at, s.subtotal, s.tax_total, "
      "s.discount_total, s.grand_total FROM sales s LEFT JOIN users u ON u.id = s.cashier_id "
      "WHERE" COUNTED "ORDER BY s.created_at, s.id"}},
    {ReportsWindow::PROFIT_LOSS, "ProfitLoss", &ReportsWindow::run_profit_loss,
     {PRODUCT_SALES, "SELECT COALESCE(SUM(COALESCE(s.grand_total, 0) - COALESCE(s.tax_total, 0)), "
                     "0) FROM sales s WHERE" COUNTED},
     -1, product_sales},
    {ReportsWindow::INVENTORY_VALUATION, "InventoryValuation",
     &ReportsWindow::run_inventory_report,
     {"SELECT id, sku, name, COALESCE(stock_qty, 0), COALESCE(cost_price, 0) FROM products "
      "WHERE is_active = 1"},
     2},
    {ReportsWindow::TOP_PRODUCTS, "TopProducts", &ReportsWindow::run_top_products,
     {PRODUCT_SALES}, -1, product_sales},
    {ReportsWindow::SALES_BY_CASHIER, "SalesByCashier", &ReportsWindow::run_sales_by_cashier,
     {"SELECT u.name, COUNT(*), COALESCE(SUM(s.grand_total), 0) FROM sales s JOIN users u ON "
      "u.id = s.cashier_id WHERE" COUNTED "GROUP BY u.id ORDER BY 3 DESC, u.name, u.id"}},
    {ReportsWindow::SALES_BY_CUSTOMER, "SalesByCustomer", &ReportsWindow::run_sales_by_customer,
     {"SELECT s.customer_name, COUNT(*), COALESCE(SUM(s.grand_total), 0) FROM sales s WHERE" COUNTED
      "GROUP BY s.customer_name ORDER BY 3 DESC, 1"}},
    {ReportsWindow::SALES_RETURNS, "SalesReturns", &ReportsWindow::run_sales_returns,
     {"SELECT s.id, s.invoice_no, p.name, r.qty, CASE WHEN r.sale_item_id IS NULL THEN 0 ELSE "
      "r.qty * COALESCE(si.unit_price, 0) END, r.restocked, u.name, r.created_at FROM returns r "
      "LEFT JOIN sales s ON s.id = r.sale_id LEFT JOIN sale_items si ON si.id = r.sale_item_id "
      "LEFT JOIN products p ON p.id = r.product_id LEFT JOIN users u ON u.id = r.created_by_id "
      "WHERE r.created_at >= ?1 AND r.created_at < ?2 ORDER BY r.created_at DESC, r.id DESC"}},
    {ReportsWindow::PURCHASE_REPORT, "PurchaseReport", &ReportsWindow::run_purchase_report,
     {"SELECT po.id, po.po_number, sup.name, po.status, po.order_date, COUNT(poi.id), "
      "COALESCE(SUM(poi.qty_ordered * poi.unit_cost), 0) FROM purchase_orders po LEFT JOIN "
      "suppliers sup ON sup.id = po.supplier_id LEFT JOIN purchase_order_items poi ON "
      "poi.po_id = po.id WHERE po.order_date >= ?1 AND po.order_date < ?2 GROUP BY po.id, sup.name "
      "ORDER BY po.order_date DESC, po.id DESC"}},
    {ReportsWindow::PURCHASE_RETURNS, "PurchaseReturns", &ReportsWindow::run_purchase_returns,
     {"SELECT sup.name, p.name, pr.qty, pr.unit_cost, pr.created_at FROM purchase_returns pr "
      "LEFT JOIN suppliers sup ON sup.id = pr.supplier_id LEFT JOIN products p ON "
      "p.id = pr.product_id WHERE pr.created_at >= ?1 AND pr.created_at < ?2 "
      "ORDER BY pr.created_at DESC, pr.id DESC"}},
    {ReportsWindow::SHIFTS, "Shifts", &ReportsWindow::run_shifts,
     {"SELECT id, cashier_id, opening_cash, closing_cash, opened_at, closed_at FROM shifts "
      "WHERE opened_at >= ?1 AND opened_at < ?2 ORDER BY opened_at DESC"}},
};

std::unique_ptr<ReportsWindow> open_screen(const User &user)
{
    auto window = std::make_unique<ReportsWindow>(user);
    window->resize(1280, 760);
    window->show();
    paint(window.get());
    return window;
}

// The range the tab's fields hold: its default, or set to the whole year ending today.
QStringList range_texts(ReportsWindow &window, const TabMeasure &tab_case, bool whole_year)
{
    QDateEdit *from = window.from_field(tab_case.tab);
    QDateEdit *to = window.to_field(tab_case.tab);
    if (!from || !to)
        return {u"0000-01-01 00:00:00"_s, u"9999-12-31 00:00:00"_s, reports::PAID};
    if (whole_year) {
        to->setDate(QDate::currentDate());
        from->setDate(QDate::currentDate().addDays(-364));
    }
    const reports::Range r = reports::range_of(from->date(), to->date());
    return {r.start, r.end_exclusive, reports::PAID};
}

// The rows the tab's table shows, counted by the program's own connection: on a server there is
// no bare SQLite statement to step.
int64_t counted_rows(const TabMeasure &tab_case, const QStringList &range)
{
    const std::string sql = tab_case.sql.front();
    int parameters = 0;
    for (std::size_t at = sql.find('?'); at != std::string::npos; at = sql.find('?', at + 1))
        parameters = std::max(parameters, std::atoi(sql.c_str() + at + 1));
    auto s = get_read_session();
    auto st = s.prepare("SELECT count(*) FROM (" + sql + ") counted");
    for (int i = 0; i < parameters; ++i)
        st.bind(i + 1, range.value(i).toStdString());
    return st.executeStep() ? st.getColumn(0).getInt64() : 0;
}

int64_t bare_rows(const TabMeasure &tab_case, const QStringList &range)
{
    if (bench_on_server())
        return counted_rows(tab_case, range);
    int64_t rows = 0;
    for (const char *sql : tab_case.sql) {
        const bool first = sql == tab_case.sql.front();
        const int64_t n = first && tab_case.bare            ? tab_case.bare(range)
                          : first && tab_case.sort_column >= 0 ? step_and_sort_rows(sql, tab_case.sort_column, range)
                                                          : step_all_rows(sql, range);
        rows = rows ? rows : n; // the first statement gives the table's rows
    }
    return rows;
}

// Waits, without spending CPU, until the table holds the expected rows, or until it has not
// changed for 100 ms (a tab may fill in steps); then the screen is painted.
void until_filled(ReportsWindow &window, ReportsWindow::Tab tab, int64_t expected)
{
    QAbstractItemModel *model = window.table(tab)->model();
    int last = -1;
    int still = 0;
    QElapsedTimer limit;
    limit.start();
    while (model->rowCount() < expected && still < 20 && limit.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        still = model->rowCount() == last ? still + 1 : 0;
        last = model->rowCount();
        if (model->rowCount() < expected && still > 0)
            QThread::msleep(5);
    }
    paint(&window);
}

// The tab run again (its Run button) over the range, until its rows are shown and painted.
// With `table_only`, the tab does its table's work alone (no chart): what its chart adds is the
// difference.
void run_tab(benchmark::State &state, const TabMeasure &tab_case, bool whole_year,
             bool table_only = false)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    window->set_charts_shown(!table_only);
    window->tabs()->setCurrentIndex(tab_case.tab);
    const QStringList range = range_texts(*window, tab_case, whole_year);
    const int64_t expected = bare_rows(tab_case, range);
    until_filled(*window, tab_case.tab, expected);
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        ((*window).*tab_case.run)();
        until_filled(*window, tab_case.tab, expected);
    }
    state.counters["rows"] = double(window->table(tab_case.tab)->model()->rowCount());
    state.counters["bare_rows"] = double(expected);
}

// Its limit: the same rows stepped bare, and one paint of the same screen.
void tab_limit(benchmark::State &state, const TabMeasure &tab_case, bool whole_year)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    window->tabs()->setCurrentIndex(tab_case.tab);
    const QStringList range = range_texts(*window, tab_case, whole_year);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare_rows(tab_case, range));
        paint(window.get());
    }
}

// Entering the screen (the Sales Report of today runs), then showing every other tab once,
// each painted with its rows.
void open_and_switch(benchmark::State &state)
{
    open_shop(bench_shop());
    const User user = first_admin();
    for (auto _ : state) {
        auto window = open_screen(user);
        for (const TabMeasure &tab_case : TABS) {
            state.PauseTiming();
            const int64_t expected = bare_rows(tab_case, range_texts(*window, tab_case, false));
            state.ResumeTiming();
            window->tabs()->setCurrentIndex(tab_case.tab);
            until_filled(*window, tab_case.tab, expected);
        }
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void open_and_switch_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    for (auto _ : state) {
        for (const TabMeasure &tab_case : TABS) {
            benchmark::DoNotOptimize(bare_rows(tab_case, range_texts(*window, tab_case, false)));
            paint(window.get());
        }
    }
}

// The Returns screen: an invoice number typed and Enter, the matches shown and painted.
const char *const RETURNS_SEARCH = "0615";
void returns_search(benchmark::State &state)
{
    open_shop(bench_shop());
    ReturnsWindow window(first_admin());
    window.resize(1100, 700);
    window.show();
    paint(&window);
    window.search_field()->setText(QString::fromLatin1(RETURNS_SEARCH));
    for (auto _ : state) {
        QTest::keyClick(window.search_field(), Qt::Key_Return);
        paint(&window);
    }
    state.counters["rows"] = double(window.match_table()->model()->rowCount());
}

void returns_search_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    ReturnsWindow window(first_admin());
    window.resize(1100, 700);
    window.show();
    paint(&window);
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT s.id, s.invoice_no, s.customer_name, u.name, s.created_at, s.grand_total "
            "FROM sales s LEFT JOIN users u ON u.id = s.cashier_id WHERE s.invoice_no LIKE ?1 "
            "OR s.customer_name LIKE ?1 OR u.name LIKE ?1 ORDER BY s.created_at DESC, s.id DESC "
            "LIMIT 30",
            {u"%"_s + QString::fromLatin1(RETURNS_SEARCH) + u"%"_s}));
        paint(&window);
    }
}

// A measure of a second or more runs once (repeating it would only add to the run's length);
// the others as many times as the run asks.
void add(const std::string &name, std::function<void(benchmark::State &)> fn, bool long_measure)
{
    auto *b = benchmark::RegisterBenchmark(at_shop(name.c_str()).c_str(), std::move(fn))
                  ->Unit(benchmark::kMillisecond)
                  ->MeasureProcessCPUTime();
    if (long_measure)
        b->Iterations(1)->Repetitions(1);
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        const bool big = bench_shop().products == BIG_SHOP.products &&
                         bench_shop().sales == BIG_SHOP.sales;
        for (const TabMeasure &tab_case : TABS) {
            // Every tab on the big shop; the Sales Report and Profit & Loss over the year on
            // each size, for their growth.
            const bool grows = tab_case.tab == ReportsWindow::SALES_REPORT ||
                               tab_case.tab == ReportsWindow::PROFIT_LOSS;
            for (const bool year : {false, true}) {
                if (!big && !(grows && year))
                    continue;
                if (year && tab_case.tab == ReportsWindow::INVENTORY_VALUATION)
                    continue; // no range: it always shows the whole stock
                const std::string name =
                    std::string("BM_Tab") + tab_case.name + (year ? "Year" : "Default");
                const bool long_measure = year && tab_case.tab != ReportsWindow::PURCHASE_REPORT &&
                                          tab_case.tab != ReportsWindow::PURCHASE_RETURNS &&
                                          tab_case.tab != ReportsWindow::SHIFTS;
                add(name, [&tab_case, year](benchmark::State &s) { run_tab(s, tab_case, year); },
                    long_measure);
                add(name + "Limit",
                    [&tab_case, year](benchmark::State &s) { tab_limit(s, tab_case, year); },
                    long_measure);
                // The charted tabs over the year once more without their chart (not Shifts: it
                // reads a handful of shifts, not the year's sales).
                if (year && ReportsWindow::has_chart(tab_case.tab) &&
                    tab_case.tab != ReportsWindow::SHIFTS)
                    add(name + "TableOnly",
                        [&tab_case](benchmark::State &s) { run_tab(s, tab_case, true, true); },
                        long_measure);
            }
        }
        if (big) {
            add("BM_OpenReportsAllTabs", open_and_switch, true);
            add("BM_OpenReportsAllTabsLimit", open_and_switch_limit, true);
            add("BM_ReturnsSearch", returns_search, false);
            add("BM_ReturnsSearchLimit", returns_search_limit, false);
        }
    });
}
