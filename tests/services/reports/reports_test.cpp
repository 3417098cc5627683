// The report queries alone: per-product totals against the grouping query they replace, and
// the plans of every report over the tables that grow with each sale.

#include "support/app_fixture.h"
#include "support/report_data.h"

#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "core/database/session.h"
#include "core/database/sqlite_connection.h"
#include "services/register/shifts.h"
#include "services/reports/reports.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

class ReportsService : public DbTest
{
protected:
    struct Seeded {
        int64_t zebra, apple, emile, zebra2, tea;
    };
    const reports::Range DAY = reports::range_of(QDate(2026, 3, 1), QDate(2026, 3, 1));

    // One day of sales: names whose order differs between bytes and letters (capitals before
    // small letters, accented after both, one name twice), equal totals so that only names and
    // ids order them, sums of tenths that are not exact in binary, a line of a deleted product,
    // a line without a product, and sales the day after, unpaid, and at 23:59:59.5.
    Seeded seed_day()
    {
        Seeded p{product(u"Z1"_s, u"Zebra"_s, 2.5), product(u"A1"_s, u"apple"_s, std::nullopt),
                 product(u"E1"_s, u"Émile"_s, 1), product(u"Z2"_s, u"Zebra"_s, 3),
                 product(u"T1"_s, u"Tea"_s, 0.1)};
        const int64_t gone = product(u"G1"_s, u"Gone"_s, 1);
        const int64_t a = add_sale_row({u"INV-1"_s, u"2026-03-01 00:00:00.000000"_s});
        const int64_t b = add_sale_row({u"INV-2"_s, u"2026-03-01 23:59:59.500000"_s});
        const int64_t later = add_sale_row({u"INV-3"_s, u"2026-03-02 00:00:00.000000"_s});
        SaleData held_data{u"INV-4"_s, u"2026-03-01 12:00:00.000000"_s};
        held_data.status = u"held"_s;
        const int64_t held = add_sale_row(held_data);
        for (int64_t id : {p.zebra, p.apple, p.emile, p.zebra2}) {
            add_line_row(a, id, 1, 3, 0.1);
            add_line_row(b, id, 1, 3, 0.2);
        }
        add_line_row(a, p.tea, 0.1, 1, 0.7);
        add_line_row(b, p.tea, 0.2, 1, 0.3);
        add_line_row(b, p.tea, 0.7, 1, 0.1);
        add_line_row(a, gone, 5, 1, 5);
        add_line_row(a, std::nullopt, 9, 1, 9);
        add_line_row(later, p.tea, 100, 1, 100);
        add_line_row(held, p.tea, 100, 1, 100);
        delete_product_row(gone);
        return p;
    }
    int64_t product(const QString &sku, const QString &name, std::optional<double> cost)
    {
        auto s = get_session();
        Product p;
        p.sku = sku;
        p.name = name;
        p.sale_price = 10;
        p.cost_price = cost;
        p.stock_qty = 5;
        p.is_active = true;
        dbmap::insert(s, p);
        s.commit();
        return p.id;
    }

    // The totals as one grouping query over the join computes them: the independent reference.
    static std::vector<reports::ProductSales> grouped(const reports::Range &r, const char *order)
    {
        auto s = get_session();
        auto st = s.prepare(
            std::string("SELECT p.id, p.name, COALESCE(SUM(si.qty), 0), "
                        "COALESCE(SUM(si.line_total), 0), COUNT(si.id), COALESCE(p.cost_price, 0) "
                        "FROM sales s JOIN sale_items si ON si.sale_id = s.id "
                        "JOIN products p ON p.id = si.product_id "
                        "WHERE s.created_at >= ?1 AND s.created_at < ?2 AND "
                        "s.payment_status = 'paid' GROUP BY p.id ORDER BY ") +
            order);
        dbmap::bind_all(st, r.start, r.end_exclusive);
        std::vector<reports::ProductSales> rows;
        while (st.executeStep()) {
            reports::ProductSales p;
            p.product_id = st.getColumn(0).getInt64();
            p.name = QString::fromStdString(st.getColumn(1).getString());
            p.qty = st.getColumn(2).getDouble();
            p.revenue = st.getColumn(3).getDouble();
            p.line_count = st.getColumn(4).getInt64();
            p.cost_price = st.getColumn(5).getDouble();
            rows.push_back(p);
        }
        return rows;
    }

    static void expect_same(const std::vector<reports::ProductSales> &got,
                            const std::vector<reports::ProductSales> &want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].product_id, want[i].product_id);
            EXPECT_EQ(got[i].name, want[i].name);
            EXPECT_EQ(got[i].qty, want[i].qty); // the same sums in the same order: exact
            EXPECT_EQ(got[i].revenue, want[i].revenue);
            EXPECT_EQ(got[i].line_count, want[i].line_count);
            EXPECT_EQ(got[i].cost_price, want[i].cost_price);
        }
    }
};

TEST_F(ReportsService, PerProductTotalsEqualTheGroupingQueryInItsOrder)
{
    const Seeded ids = seed_day();
    const auto by_qty = reports::top_products(DAY);
    const auto by_revenue = reports::profit_loss(DAY).products;
    expect_same(by_qty, grouped(DAY, "3 DESC, p.name, p.id"));
    expect_same(by_revenue, grouped(DAY, "4 DESC, p.name, p.id"));

    // What the reference says, spelled out: five products, the vanished and null ones left out.
    ASSERT_EQ(by_revenue.size(), 5u);
    const std::vector<int64_t> revenue_order{ids.tea, ids.zebra, ids.zebra2, ids.apple, ids.emile};
    for (std::size_t i = 0; i < revenue_order.size(); ++i)
        EXPECT_EQ(by_revenue[i].product_id, revenue_order[i]) << i;
    EXPECT_EQ(by_qty.front().product_id, ids.zebra);
    EXPECT_EQ(by_qty.back().product_id, ids.tea);
    EXPECT_EQ(by_revenue[0].line_count, 3);
    EXPECT_EQ(by_revenue[3].cost_price, 0.0); // a null cost reads as 0

    EXPECT_TRUE(
        reports::top_products(reports::range_of(QDate(2026, 4, 1), QDate(2026, 4, 30))).empty());
}

TEST_F(ReportsService, PerProductTotalsWithIdsFarApart)
{
    seed_day();
    {
        auto s = get_session();
        s.exec("INSERT INTO products (id, sku, name, sale_price, is_active) "
               "VALUES (900000000, 'FAR', 'Far', 1, 1)");
        s.exec("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, line_total) "
               "VALUES (1, 900000000, 4, 1, 4)");
        s.commit();
    }
    const auto by_qty = reports::top_products(DAY);
    expect_same(by_qty, grouped(DAY, "3 DESC, p.name, p.id"));
    expect_same(reports::profit_loss(DAY).products, grouped(DAY, "4 DESC, p.name, p.id"));
    EXPECT_EQ(by_qty.size(), 6u);
}

// A day's sales are looked up by id for the chart: with sale ids far apart each line still adds
// to its own day, as the join by time gives them.
TEST_F(ReportsService, PerDayCostsWithSaleIdsFarApart)
{
    const Seeded ids = seed_day();
    const reports::Range two_days = reports::range_of(QDate(2026, 3, 1), QDate(2026, 3, 2));
    {
        auto s = get_session();
        s.exec("INSERT INTO sales (id, invoice_no, payment_status, created_at) VALUES "
               "(700000000, 'FAR-1', 'paid', '2026-03-02 10:00:00.000000')");
        auto line = s.prepare("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, "
                              "line_total) VALUES (700000000, ?, 2, 1, 2.5)");
        dbmap::bind_all(line, ids.zebra);
        line.exec();
        s.commit();
    }
    const auto pl = reports::profit_loss(two_days);
    for (const auto &[series, sql] : std::vector<std::pair<int, const char *>>{
             {reports::LINE_REVENUE, "si.line_total"},
             {reports::LINE_COGS, "si.qty * COALESCE(p.cost_price, 0)"}}) {
        SCOPED_TRACE(series);
        auto s = get_session();
        auto st =
            s.prepare(std::string("SELECT substr(s.created_at, 1, 10), SUM(") + sql +
                      ") FROM sales s JOIN sale_items si ON si.sale_id = s.id JOIN products "
                      "p ON p.id = si.product_id WHERE s.created_at >= ?1 AND "
                      "s.created_at < ?2 AND s.payment_status = 'paid' GROUP BY 1 ORDER BY 1");
        dbmap::bind_all(st, two_days.start, two_days.end_exclusive);
        std::vector<double> want;
        while (st.executeStep())
            want.push_back(st.getColumn(1).getDouble());
        const std::vector<double> &got = pl.per_day.sums(series);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t day = 0; day < got.size(); ++day)
            EXPECT_NEAR(got[day], want[day], 1e-9) << day;
    }
}

// The products' names and costs come from the kept catalogue: a product renamed or re-costed
// since the last report, here or by another program (or till), shows as a fresh read shows it,
// in the table and in the days' cost of goods.
TEST_F(ReportsService, PerProductTotalsFollowTheCatalogueChangedSinceTheLastRun)
{
    const Seeded ids = seed_day();
    const auto cogs = [this] {
        const auto pl = reports::profit_loss(DAY);
        double sum = 0;
        for (double day : pl.per_day.sums(reports::LINE_COGS))
            sum += day;
        return sum;
    };
    const auto cogs_by_sql = [this] {
        auto s = get_session();
        return dbmap::scalar<double>(
                   s,
                   "SELECT SUM(si.qty * COALESCE(p.cost_price, 0)) FROM sales s "
                   "JOIN sale_items si ON si.sale_id = s.id JOIN products p ON "
                   "p.id = si.product_id WHERE s.created_at >= ?1 AND s.created_at < ?2 "
                   "AND s.payment_status = 'paid'",
                   DAY.start, DAY.end_exclusive)
            .value_or(0.0);
    };
    EXPECT_NEAR(cogs(), cogs_by_sql(), 1e-9);
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"here",
         [&] {
             auto s = get_session();
             s.exec("UPDATE products SET name = 'Aardvark', cost_price = 7 WHERE id = " +
                    std::to_string(ids.zebra2));
             s.commit();
         }},
        {"elsewhere",
         [&] {
             exec_elsewhere("UPDATE products SET name = 'Ému', cost_price = 0.25 WHERE id = " +
                            std::to_string(ids.apple));
         }},
    };
    for (const auto &[where, change] : changes) {
        SCOPED_TRACE(where);
        change();
        expect_same(reports::top_products(DAY), grouped(DAY, "3 DESC, p.name, p.id"));
        expect_same(reports::profit_loss(DAY).products, grouped(DAY, "4 DESC, p.name, p.id"));
        EXPECT_NEAR(cogs(), cogs_by_sql(), 1e-9);
    }
    const auto rows = reports::profit_loss(DAY).products;
    const auto named = [&](int64_t id) {
        return std::find_if(rows.begin(), rows.end(),
                            [&](const auto &r) { return r.product_id == id; });
    };
    EXPECT_EQ(named(ids.zebra2)->name, u"Aardvark"_s);
    EXPECT_EQ(named(ids.zebra2)->cost_price, 7.0);
    EXPECT_EQ(named(ids.apple)->name, u"Ému"_s);
}

// Collects the text of every statement run on the connection while it lives.
class StatementLog
{
public:
    StatementLog()
    {
        sqlite3_trace_v2(db_connection().getHandle(), SQLITE_TRACE_STMT, &StatementLog::trace,
                         this);
    }
    ~StatementLog() { sqlite3_trace_v2(db_connection().getHandle(), 0, nullptr, nullptr); }
    const std::set<std::string> &sql() const { return sql_; }

private:
    static int trace(unsigned, void *self, void *stmt, void *)
    {
        if (const char *text = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)))
            static_cast<StatementLog *>(self)->sql_.insert(text);
        return 0;
    }
    std::set<std::string> sql_;
};

TEST_F(ReportsService, NoReportReadsAGrowingTableWhole)
{
    if (on_server())
        GTEST_SKIP() << "SQLite's own query plans";
    const auto range = reports::range_of(QDate(2026, 1, 1), QDate(2026, 12, 31));
    std::set<std::string> statements;
    {
        StatementLog log;
        reports::daily_sales(range);
        reports::for_each_daily_sale(range, [](const reports::DailySaleBytes &) {});
        const int64_t p = add_product_row(u"Tea"_s);
        const int64_t sale = add_sale_row({u"INV-1"_s, u"2026-03-01 09:00:00.000000"_s});
        add_line_row(sale, p, 1, 1, 1);
        reports::top_products(range);
        reports::profit_loss(range);
        reports::sales_by_cashier(range);
        reports::sales_by_customer(range);
        reports::sales_per_day(range);
        reports::sales_returns(range);
        reports::purchase_orders(range);
        reports::purchase_returns(range);
        reports::invoice_detail(sale);
        reports::purchase_order_detail(1);
        shifts_in_range(range);
        shift_figures(1);
        statements = log.sql();
    }
    // The names (table or alias) under which each growing table appears in a statement.
    const auto names_of_growing_tables = [](const std::string &sql) {
        static const std::set<std::string> keywords{"WHERE", "ON",    "JOIN",  "LEFT",
                                                    "GROUP", "ORDER", "INNER", "LIMIT"};
        std::set<std::string> names;
        for (const char *table : {"sales", "sale_items", "payments", "returns", "inventory_ledger",
                                  "purchase_order_items"}) {
            const std::regex use(std::string(R"(\b(?:FROM|JOIN)\s+)") + table +
                                 R"((?:\s+(?:AS\s+)?(\w+))?)");
            for (auto it = std::sregex_iterator(sql.begin(), sql.end(), use);
                 it != std::sregex_iterator(); ++it) {
                names.insert(table);
                const std::string alias = (*it)[1].str();
                if (!alias.empty() && !keywords.contains(alias))
                    names.insert(alias);
            }
        }
        return names;
    };
    int report_queries = 0;
    for (const std::string &sql : statements) {
        if (sql.rfind("SELECT", 0) != 0)
            continue; // the rows written above
        ++report_queries;
        const auto growing = names_of_growing_tables(sql);
        SQLite::Statement plan(db_connection(), "EXPLAIN QUERY PLAN " + sql);
        while (plan.executeStep()) {
            // "SCAN x" reads every row of x (or of one of its indexes): only the small tables
            // (products, users, suppliers, orders) may be read that way.
            const std::string step = plan.getColumn(3).getString();
            if (step.rfind("SCAN ", 0) != 0)
                continue;
            const std::string name = step.substr(5, step.find(' ', 5) - 5);
            EXPECT_FALSE(growing.contains(name)) << sql << "\n" << step;
        }
    }
    EXPECT_GE(report_queries, 15);
}

} // namespace

namespace
{

// Where tills share a server, a read in time order (a report's range, oldest first) or newest
// first (the Returns search, a range's returns) follows the index on the time, with no sort of
// the rows it reads: SQLite's order, with a null time before every other, said outright. A
// server whose indexes an earlier build made in the server's own order has them made again.
TEST_F(ReportsService, OnAServerTimeOrderedReadsFollowTheIndexAsAnEarlierServersIndexIsRemade)
{
    if (!on_server())
        GTEST_SKIP() << "a server's query plans";
    {
        auto s = get_session();
        s.exec("DROP INDEX ix_sales_created_at");
        s.exec("CREATE INDEX ix_sales_created_at ON sales (created_at, id)");
        s.exec("DROP INDEX ix_returns_created_at");
        s.exec("CREATE INDEX ix_returns_created_at ON returns (created_at)");
        s.commit();
    }
    init_db();
    auto s = get_session();
    // Any sort left in a plan would be one no index can spare.
    s.exec("SET enable_sort = off");
    s.exec("SET enable_seqscan = off");
    const auto plan_of = [&](const std::string &sql) {
        auto st = s.prepare("EXPLAIN " + sql);
        std::string plan;
        while (st.executeStep())
            plan += st.getColumn(0).getString() + "\n";
        return plan;
    };
    for (const std::string sql :
         {"SELECT id FROM sales WHERE created_at >= '2026-01-01' AND created_at < '2026-02-01' "
          "ORDER BY created_at NULLS FIRST, id",
          "SELECT id FROM sales WHERE invoice_no LIKE '%7%' "
          "ORDER BY created_at DESC NULLS LAST, id DESC LIMIT 30",
          "SELECT id FROM returns WHERE created_at >= '2026-01-01' AND created_at < '2026-02-01' "
          "ORDER BY created_at DESC NULLS LAST, id DESC"}) {
        const std::string plan = plan_of(sql);
        EXPECT_EQ(plan.find("Sort"), std::string::npos) << sql << "\n" << plan;
        EXPECT_NE(plan.find("Index"), std::string::npos) << sql << "\n" << plan;
    }
    s.exec("RESET enable_sort");
    s.exec("RESET enable_seqscan");
}

} // namespace
