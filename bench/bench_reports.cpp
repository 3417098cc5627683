#include "data_generator.h"

#include "core/database/mapper.h"
#include "core/database/session.h"
#include "services/customers/sales_returns.h"
#include "services/reports/reports.h"
#include "ui/customers/returns_window.h"
#include "ui/reports/reports_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// The reports and the returns search over a year of 1,000,000 sales (3,000,000 lines) on a
// catalogue of 100,000 products, each beside its query run raw through SQLite. The secondary
// indexes the reports filter and join by are created as the schema will have them.

namespace
{
constexpr int SALES = 1000000;
constexpr int LINES_PER_SALE = 3;
// The year ends today, so that the screen's default ranges (today, the last 30 days) hold sales.
const QDate TODAY = QDate::currentDate();
const QDate YEAR_START = TODAY.addDays(-364);

// Sales spread evenly over 2025, each with three lines, a payment, and one return in fifty.
void add_sales_year()
{
    auto s = get_session();
    const int64_t products = dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM products").value_or(1);
    const int64_t cashier = dbmap::scalar<int64_t>(s, "SELECT MIN(id) FROM users").value_or(1);
    auto sale = s.prepare("INSERT INTO sales (id, invoice_no, cashier_id, subtotal, tax_total, "
                          "discount_total, grand_total, payment_status, customer_name, "
                          "created_at) VALUES (?, ?, ?, 300, 15, 10, 305, 'paid', ?, ?)");
    auto line = s.prepare("INSERT INTO sale_items (id, sale_id, product_id, qty, unit_price, "
                          "tax_amount, line_total) VALUES (?, ?, ?, ?, 100, 5, 101.6)");
    auto ret = s.prepare("INSERT INTO returns (sale_id, sale_item_id, product_id, qty, "
                         "restocked, created_by_id, created_at) VALUES (?, ?, ?, 1, 1, ?, ?)");
    const qint64 year_seconds = 365LL * 24 * 3600;
    const QDateTime start(YEAR_START, QTime(0, 0), Qt::UTC);
    for (int i = 1; i <= SALES; ++i) {
        const QString at =
            start.addSecs(year_seconds * (i - 1) / SALES).toString(u"yyyy-MM-dd HH:mm:ss.zzz000"_s);
        dbmap::bind_all(sale, int64_t(i), u"INV-%1"_s.arg(i, 10, 10, QChar(u'0')), cashier,
                        i % 4 ? u"Walk-in Customer"_s : u"Customer %1"_s.arg(i % 997), at);
        sale.exec();
        sale.reset();
        for (int l = 0; l < LINES_PER_SALE; ++l) {
            const int64_t id = int64_t(i - 1) * LINES_PER_SALE + l + 1;
            const int64_t product = (int64_t(i) * 7919 + l * 104729) % products + 1;
            dbmap::bind_all(line, id, int64_t(i), product, double(1 + l));
            line.exec();
            line.reset();
            if (l == 0 && i % 50 == 0) {
                dbmap::bind_all(ret, int64_t(i), id, product, cashier, at);
                ret.exec();
                ret.reset();
            }
        }
    }
    for (const char *sql :
         {"CREATE INDEX IF NOT EXISTS ix_sales_created_at ON sales (created_at)",
          "CREATE INDEX IF NOT EXISTS ix_sale_items_sale_id ON sale_items (sale_id)",
          "CREATE INDEX IF NOT EXISTS ix_returns_sale_id ON returns (sale_id)",
          "CREATE INDEX IF NOT EXISTS ix_returns_created_at ON returns (created_at)"})
        s.exec(sql);
    s.commit();
}

void ensure_data()
{
    static bool done = false;
    shared_catalogue(CatalogueSize{.products = 100000});
    if (!done) {
        add_sales_year();
        done = true;
    }
}

User admin()
{
    auto s = get_session();
    return dbmap::select<User>(s, "ORDER BY id LIMIT 1").front();
}

// A range of the generated year ending today: a day (as the Sales Report opens), 30 days (as
// the other tabs open), the whole year.
reports::Range range_for(int64_t days)
{
    return reports::range_of(TODAY.addDays(-(days - 1)), TODAY);
}

// Steps every row of a query with the range bound, as the raw counterpart of a report.
int64_t raw_rows(const std::string &sql, const reports::Range &r, bool paid)
{
    auto s = get_session();
    auto st = s.prepare(sql);
    dbmap::bind_all(st, r.start, r.end_exclusive);
    if (paid)
        st.bind(3, "paid");
    int64_t n = 0;
    while (st.executeStep())
        ++n;
    return n;
}

const std::string COUNTED = " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3 ";
} // namespace

#define RANGES ->Arg(1)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)

static void BM_DailySales(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::daily_sales(range_for(state.range(0))));
}
BENCHMARK(BM_DailySales) RANGES;

static void BM_DailySalesRaw(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw_rows(
            "SELECT s.id, s.invoice_no, u.name, s.created_at, s.subtotal, s.tax_total, "
            "s.discount_total, s.grand_total FROM sales s LEFT JOIN users u ON u.id = s.cashier_id "
            "WHERE" +
                COUNTED + "ORDER BY s.created_at, s.id",
            range_for(state.range(0)), true));
}
BENCHMARK(BM_DailySalesRaw) RANGES;

// The Sales Report tab filled for the range: the query, the formatting and the model reset.
static void BM_SalesReportTab(benchmark::State &state)
{
    ensure_data();
    ReportsWindow w(admin());
    const auto tab = ReportsWindow::SALES_REPORT;
    w.from_field(tab)->setDate(TODAY.addDays(-(state.range(0) - 1)));
    w.to_field(tab)->setDate(TODAY);
    for (auto _ : state)
        w.run_daily_sales();
}
BENCHMARK(BM_SalesReportTab) RANGES;

static void BM_ProfitLoss(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::profit_loss(range_for(state.range(0))));
}
BENCHMARK(BM_ProfitLoss) RANGES;

static void BM_ProfitLossRaw(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(raw_rows(
            "SELECT p.id, p.name, SUM(si.qty), SUM(si.line_total), COUNT(si.id), p.cost_price "
            "FROM sales s JOIN sale_items si ON si.sale_id = s.id "
            "JOIN products p ON p.id = si.product_id WHERE" +
                COUNTED + "GROUP BY p.id",
            range_for(state.range(0)), true));
}
BENCHMARK(BM_ProfitLossRaw) RANGES;

static void BM_SalesByCustomer(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::sales_by_customer(range_for(state.range(0))));
}
BENCHMARK(BM_SalesByCustomer) RANGES;

static void BM_SalesReturns(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::sales_returns(range_for(state.range(0))));
}
BENCHMARK(BM_SalesReturns) RANGES;

static void BM_InventoryValuation(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::inventory_valuation());
}
BENCHMARK(BM_InventoryValuation)->Unit(benchmark::kMillisecond);

// Opening the screen: only the Sales Report (today) runs; then showing each other tab once.
static void BM_OpenReportsAndSwitchTabs(benchmark::State &state)
{
    ensure_data();
    const User user = admin();
    for (auto _ : state) {
        ReportsWindow w(user);
        for (int t = 1; t < ReportsWindow::TAB_COUNT; ++t)
            w.tabs()->setCurrentIndex(t);
    }
}
BENCHMARK(BM_OpenReportsAndSwitchTabs)->Unit(benchmark::kMillisecond);

static void BM_ReturnsSearch(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(sales_returns::search_sales(u"0000123"_s));
}
BENCHMARK(BM_ReturnsSearch)->Unit(benchmark::kMillisecond);

static void BM_ReturnsSearchRaw(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state) {
        auto s = get_session();
        auto st = s.prepare("SELECT s.id FROM sales s LEFT JOIN users u ON u.id = s.cashier_id "
                            "WHERE s.invoice_no LIKE ?1 OR s.customer_name LIKE ?1 OR "
                            "u.name LIKE ?1 ORDER BY s.created_at DESC LIMIT 30");
        st.bind(1, "%0000123%");
        while (st.executeStep()) {
        }
    }
}
BENCHMARK(BM_ReturnsSearchRaw)->Unit(benchmark::kMillisecond);

static void BM_ReturnsLoadSale(benchmark::State &state)
{
    ensure_data();
    for (auto _ : state)
        benchmark::DoNotOptimize(sales_returns::load_sale(SALES / 2));
}
BENCHMARK(BM_ReturnsLoadSale)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
