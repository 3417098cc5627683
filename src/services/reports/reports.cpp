#include "services/reports/reports.h"

#include "core/byte_order.h"
#include "core/database/change_notes.h"
#include "core/database/mapper.h"
#include "core/database/raw_query.h"
#include "core/database/session.h"
#include "services/product_list.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace reports
{

namespace
{

const QString BOUND_FORMAT = u"yyyy-MM-dd HH:mm:ss"_s;

template <class T> T value_or(const Statement &st, int column, T fallback)
{
    std::optional<T> v;
    dbmap::read_value(st.getColumn(column), v);
    return v.value_or(fallback);
}

template <class T> std::optional<T> optional_at(const Statement &st, int column)
{
    std::optional<T> v;
    dbmap::read_value(st.getColumn(column), v);
    return v;
}

QString text_at(const Statement &st, int column)
{
    return value_or<QString>(st, column, QString());
}

// Runs a range query (the range bound as ?1 and ?2, the paid status as ?3 when it is used)
// and reads every row.
template <class Row, class Read>
std::vector<Row> run(const std::string &sql, const Range &range, Read read, bool with_status)
{
    auto s = get_read_session();
    auto st = s.prepare(sql);
    dbmap::bind_all(st, range.start, range.end_exclusive);
    if (with_status)
        st.bind(3, PAID.toStdString());
    std::vector<Row> rows;
    while (st.executeStep())
        rows.push_back(read(st));
    return rows;
}

// The counted sales: stamped within the half-open range and paid.
const std::string COUNTED = " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3 ";

enum class ProductOrder { BY_QTY, BY_REVENUE };

// Ids up to this many are summed in a table indexed by id (8 MB per 100,000 ids at most).
constexpr int64_t MAX_DENSE_PRODUCT_ID = 5'000'000;

#define LINES_OF_COUNTED_SALES(DAY)                                                                \
    "SELECT si.product_id, si.qty, si.line_total" DAY " FROM sales s "                             \
    "JOIN sale_items si ON si.sale_id = s.id WHERE"                                                \
    " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3"

void bind_counted(RawQuery &q, const Range &range)
{
    q.bind(1, range.start);
    q.bind(2, range.end_exclusive);
    q.bind(3, PAID);
}

// The day of each sale of a range, by sale id. A shop's sale ids grow with its sales' times, so
// a range's ids mostly fill a span of their own: then a table indexed by id answers at once.
// Ids spread much wider than their number are sorted and searched instead.
class SaleDays
{
public:
    void add(int64_t sale, int day)
    {
        pairs_.emplace_back(sale, day);
        low_ = std::min(low_, sale);
        high_ = std::max(high_, sale);
    }
    void finish()
    {
        if (pairs_.empty())
            return;
        const auto span = static_cast<uint64_t>(high_) - static_cast<uint64_t>(low_) + 1;
        if (span <= 4 * pairs_.size() + 1024) {
            by_id_.assign(span, -1);
            for (const auto &[sale, day] : pairs_)
                by_id_[static_cast<std::size_t>(sale - low_)] = day;
            pairs_ = {};
        } else {
            std::sort(pairs_.begin(), pairs_.end());
        }
    }
    // -1 for a sale not in the range.
    int day_of(int64_t sale) const
    {
        if (!by_id_.empty())
            return sale >= low_ && sale <= high_ ? by_id_[static_cast<std::size_t>(sale - low_)]
                                                 : -1;
        const auto at =
            std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<int64_t, int>(sale, INT_MIN));
        return at != pairs_.end() && at->first == sale ? at->second : -1;
    }

private:
    std::vector<std::pair<int64_t, int>> pairs_;
    std::vector<int> by_id_;
    int64_t low_ = std::numeric_limits<int64_t>::max(), high_ = std::numeric_limits<int64_t>::min();
};

// The name of each product id, as a join with the products would give it: from the kept
// catalogue (`kept`, brought up to date before the session `s` began), and for an id it does not
// hold (a product saved by another till a moment ago) from the database in that session; no name
// (a null text) for no id or a product that no longer exists.
std::vector<QString> product_names(Session &s, const std::vector<KeptProduct> &kept,
                                   const std::vector<std::optional<int64_t>> &ids)
{
    std::vector<QString> names(ids.size());
    std::vector<std::size_t> unheld;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            continue;
        const auto at =
            std::lower_bound(kept.begin(), kept.end(), *ids[i],
                             [](const KeptProduct &p, int64_t id) { return p.id < id; });
        if (at != kept.end() && at->id == *ids[i])
            names[i] = QString::fromUtf8(at->name.data(), static_cast<qsizetype>(at->name.size()));
        else
            unheld.push_back(i);
    }
    if (unheld.empty())
        return names;
    std::vector<int64_t> wanted;
    for (std::size_t i : unheld)
        wanted.push_back(*ids[i]);
    std::unordered_map<int64_t, QString> found;
    const std::string sql = "SELECT id, name FROM products WHERE id " + in_list(wanted);
    RawQuery products(s, sql.c_str());
    while (products.step())
        found.emplace(products.int64(0), products.qtext(1));
    for (std::size_t i : unheld)
        if (const auto f = found.find(*ids[i]); f != found.end())
            names[i] = f->second;
    return names;
}

// The same totals grouped and ordered by the database, for a catalogue whose ids are too far
// apart to index by.
std::vector<ProductSales> product_sales_sparse(Session &s, const Range &range, ProductOrder order,
                                               report_chart::PerDay *per_day)
{
    RawQuery q(s, order == ProductOrder::BY_QTY
                      ? "SELECT p.id, p.name, COALESCE(SUM(si.qty), 0), "
                        "COALESCE(SUM(si.line_total), 0), COUNT(si.id), COALESCE(p.cost_price, 0) "
                        "FROM sales s JOIN sale_items si ON si.sale_id = s.id "
                        "JOIN products p ON p.id = si.product_id WHERE s.created_at >= ?1 AND "
                        "s.created_at < ?2 AND s.payment_status = ?3 GROUP BY p.id "
                        "ORDER BY 3 DESC, p.name, p.id"
                      : "SELECT p.id, p.name, COALESCE(SUM(si.qty), 0), "
                        "COALESCE(SUM(si.line_total), 0), COUNT(si.id), COALESCE(p.cost_price, 0) "
                        "FROM sales s JOIN sale_items si ON si.sale_id = s.id "
                        "JOIN products p ON p.id = si.product_id WHERE s.created_at >= ?1 AND "
                        "s.created_at < ?2 AND s.payment_status = ?3 GROUP BY p.id "
                        "ORDER BY 4 DESC, p.name, p.id");
    bind_counted(q, range);
    std::vector<ProductSales> out;
    while (q.step())
        out.push_back({q.int64(0), q.qtext(1), q.real(2), q.real(3), q.int64(4), q.real(5)});
    if (per_day) {
        RawQuery days(s, "SELECT s.created_at, si.line_total, si.qty * COALESCE(p.cost_price, 0) "
                         "FROM sales s JOIN sale_items si ON si.sale_id = s.id "
                         "JOIN products p ON p.id = si.product_id WHERE s.created_at >= ?1 AND "
                         "s.created_at < ?2 AND s.payment_status = ?3");
        bind_counted(days, range);
        while (days.step()) {
            const int day = per_day->index_of(days.text(0));
            per_day->add_at(day, LINE_REVENUE, days.real(1));
            per_day->add_at(day, LINE_COGS, days.real(2));
        }
    }
    return out;
}

// Per product sold in the range. The lines of the counted sales are summed in one pass in the
// order the database reads them (the same sums, in the same order, as SUM() over the join), then
// the products sold are named from the kept catalogue (see product_list.h), and sorted here:
// grouping and ordering a year of lines inside the database takes several times as long, and
// reading the catalogue again for its names and costs as long as summing a month of lines. With
// `per_day`, the same lines' totals and costs are also added to their days.
std::vector<ProductSales> product_sales(const Range &range, ProductOrder order,
                                        report_chart::PerDay *per_day = nullptr)
{
    // What a line adds to, with what its day's cost of goods needs, side by side: the lines land
    // at random product ids, and one small record per id costs one look into memory per line.
    struct Totals {
        double qty = 0, revenue = 0;
        int64_t lines = 0;
        double cost_price = std::numeric_limits<double>::quiet_NaN(); // NaN: not in the catalogue
    };
    // Brought up to date before the session: it reads only the products changed since.
    const std::vector<KeptProduct> &kept = kept_products();
    auto s = get_read_session();
    // Product ids are the catalogue's row ids: the totals sit in a table indexed by them, so a
    // year of lines costs no hashing. A line naming an id above the largest has no product.
    const int64_t max_id = dbmap::scalar<int64_t>(s, "SELECT MAX(id) FROM products").value_or(0);
    if (max_id <= 0 || max_id > MAX_DENSE_PRODUCT_ID)
        return product_sales_sparse(s, range, order, per_day);
    const auto size = static_cast<std::size_t>(max_id) + 1;
    std::vector<Totals> sold(size);
    // Each product's name (UTF-8, compared bytewise like the database's text order); none for an
    // id the kept catalogue does not hold.
    std::vector<const std::string *> names(size, nullptr);
    for (const KeptProduct &p : kept)
        if (p.id > 0 && p.id <= max_id) {
            const auto at = static_cast<std::size_t>(p.id);
            names[at] = &p.name;
            sold[at].cost_price = p.cost_price;
        }
    // A line of a product the kept catalogue does not hold (saved by another till a moment ago,
    // or gone): added to its day once the product is read, if it still exists.
    struct Unlisted {
        int64_t id;
        int day;
        double qty, revenue;
    };
    std::vector<Unlisted> unlisted;
    bool any = false;
    {
        // Where the lines are also added to their days, each line's sale; the sales' days are
        // read apart, once per sale: a column of the sale read on every line of the join would
        // make SQLite decode the sale's row again for each line. Every sale of the range is read
        // from the index of times alone (the join counts only the paid ones' lines).
        SaleDays sale_days;
        if (per_day) {
            RawQuery sales(s, "SELECT id, created_at FROM sales WHERE created_at >= ?1 AND "
                              "created_at < ?2");
            sales.bind(1, range.start);
            sales.bind(2, range.end_exclusive);
            while (sales.step())
                sale_days.add(sales.int64(0), per_day->index_of(sales.text(1)));
            sale_days.finish();
        }
        int64_t last_sale = 0;
        int day = -1;
        RawQuery lines(s, per_day ? LINES_OF_COUNTED_SALES(", s.id") : LINES_OF_COUNTED_SALES(""));
        bind_counted(lines, range);
        // The lines are taken a few dozen at a time, their products' records fetched into the
        // processor's cache together, then added in the order read: one line at a time, each
        // record would be waited for alone.
        struct Line {
            int64_t id, sale;
            double qty, revenue;
        };
        std::array<Line, 32> batch;
        for (bool more = true; more;) {
            std::size_t taken = 0;
            while (taken < batch.size() && (more = lines.step())) {
                // A null id reads as 0 and a null quantity or total as 0.0.
                const int64_t id = lines.int64(0);
                if (id <= 0 || id > max_id)
                    continue; // no product to join
                batch[taken++] = {id, per_day ? lines.int64(3) : 0, lines.real(1), lines.real(2)};
                __builtin_prefetch(&sold[static_cast<std::size_t>(id)], 1);
            }
            for (std::size_t i = 0; i < taken; ++i) {
                const Line &line = batch[i];
                Totals &t = sold[static_cast<std::size_t>(line.id)];
                t.qty += line.qty;
                t.revenue += line.revenue;
                ++t.lines;
                any = true;
                if (!per_day)
                    continue;
                if (line.sale != last_sale) {
                    last_sale = line.sale;
                    day = sale_days.day_of(line.sale);
                }
                if (std::isnan(t.cost_price)) { // not in the kept catalogue
                    unlisted.push_back({line.id, day, line.qty, line.revenue});
                    continue;
                }
                per_day->add_at(day, LINE_REVENUE, line.revenue);
                per_day->add_at(day, LINE_COGS, line.qty * t.cost_price);
            }
        }
    }
    if (!any)
        return {};
    // The products sold that the kept catalogue does not hold, read now; a product that no
    // longer exists joins no line.
    std::vector<int64_t> missing;
    std::size_t sold_count = 0;
    for (std::size_t id = 1; id < size; ++id)
        if (sold[id].lines > 0) {
            ++sold_count;
            if (!names[id])
                missing.push_back(static_cast<int64_t>(id));
        }
    std::vector<std::string> missing_names;
    missing_names.reserve(missing.size()); // the names pointed at stay where they are
    if (!missing.empty()) {
        const std::string sql =
            "SELECT id, name, cost_price FROM products WHERE id " + in_list(missing);
        RawQuery products(s, sql.c_str());
        while (products.step()) {
            const int64_t id = products.int64(0);
            if (id <= 0 || id > max_id || missing_names.size() == missing.size())
                continue;
            missing_names.emplace_back(products.text(1));
            names[static_cast<std::size_t>(id)] = &missing_names.back();
            sold[static_cast<std::size_t>(id)].cost_price = products.real(2);
        }
        if (per_day)
            for (const Unlisted &u : unlisted)
                if (names[static_cast<std::size_t>(u.id)]) {
                    per_day->add_at(u.day, LINE_REVENUE, u.revenue);
                    per_day->add_at(u.day, LINE_COGS,
                                    u.qty * sold[static_cast<std::size_t>(u.id)].cost_price);
                }
    }
    // The rows, made in id order (the kept catalogue's order: its names are read in sequence),
    // then sorted by the sum, then by name (the sums tie often: many products sell one or two),
    // then by id. Each row's key carries its sum and its name's first eight bytes as a
    // big-endian number, so most ties are decided without reading the names.
    const bool by_qty = order == ProductOrder::BY_QTY;
    std::vector<ProductSales> rows;
    struct Key {
        double sum;
        uint64_t head;
        uint32_t row;
    };
    std::vector<Key> keys;
    rows.reserve(sold_count);
    keys.reserve(sold_count);
    for (std::size_t id = 1; id < size; ++id) {
        const Totals &t = sold[id];
        const std::string *name = names[id];
        if (t.lines == 0 || !name)
            continue;
        keys.push_back({by_qty ? t.qty : t.revenue, byte_order_head(*name),
                        static_cast<uint32_t>(rows.size())});
        rows.push_back({static_cast<int64_t>(id),
                        QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())),
                        t.qty, t.revenue, t.lines, t.cost_price});
    }
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.sum != b.sum)
            return a.sum > b.sum;
        if (a.head != b.head)
            return a.head < b.head;
        const int64_t ida = rows[a.row].product_id, idb = rows[b.row].product_id;
        if (const int c = names[static_cast<std::size_t>(ida)]->compare(
                *names[static_cast<std::size_t>(idb)]);
            c != 0)
            return c < 0;
        return ida < idb;
    });
    std::vector<ProductSales> out;
    out.reserve(rows.size());
    for (const Key &k : keys)
        out.push_back(std::move(rows[k.row]));
    return out;
}

NamedTotal read_named_total(const Statement &st)
{
    NamedTotal r;
    r.name = value_or<QString>(st, 0, u"Walk-in Customer"_s);
    r.count = st.getColumn(1).getInt64();
    r.revenue = st.getColumn(2).getDouble();
    return r;
}

} // namespace

QDateTime qdate_to_dt(const QDate &date, bool end_of_day)
{
    // A wall-clock midnight without a zone: UTC keeps daylight-saving changes out of it.
    return QDateTime(end_of_day ? date.addDays(1) : date, QTime(0, 0), Qt::UTC);
}

Range range_of(const QDate &from, const QDate &to)
{
    return {qdate_to_dt(from, false).toString(BOUND_FORMAT),
            qdate_to_dt(to, true).toString(BOUND_FORMAT), from, to};
}

report_chart::PerDay sales_per_day_of(const Range &range)
{
    return report_chart::PerDay(range.from, range.to, 1);
}

void add_sale_to_day(report_chart::PerDay &days, const DailySaleBytes &sale)
{
    const int day = days.index_of(sale.created_at);
    days.add_at(day, GRAND_TOTAL, sale.grand_total);
    days.count_at(day);
}

report_chart::PerDay sales_per_day(const Range &range)
{
    report_chart::PerDay days = sales_per_day_of(range);
    auto s = get_read_session();
    RawQuery q(s, "SELECT substr(s.created_at, 1, 10) AS day, COUNT(*), "
                  "COALESCE(SUM(s.grand_total), 0) FROM sales s WHERE"
                  " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3 "
                  "GROUP BY day");
    bind_counted(q, range);
    while (q.step()) {
        days.count(q.text(0), q.int64(1));
        days.add(q.text(0), GRAND_TOTAL, q.real(2));
    }
    return days;
}

report_chart::Chart sales_per_day_chart(const report_chart::PerDay &days)
{
    report_chart::Chart c;
    c.kind = report_chart::Kind::DAILY_LINES;
    c.point_header = u"Date"_s;
    c.points = days.day_texts();
    c.series.push_back({u"Sales"_s, days.sums(GRAND_TOTAL)});
    c.counts = days.counts();
    return c;
}

report_chart::Chart profit_loss_chart(const ProfitLoss &pl)
{
    report_chart::Chart c;
    c.kind = report_chart::Kind::DAILY_LINES;
    c.point_header = u"Date"_s;
    c.points = pl.per_day.day_texts();
    const auto &revenue = pl.per_day.sums(LINE_REVENUE);
    const auto &cogs = pl.per_day.sums(LINE_COGS);
    std::vector<double> profit(revenue.size());
    for (std::size_t i = 0; i < revenue.size(); ++i)
        profit[i] = revenue[i] - cogs[i];
    c.series = {{u"Revenue"_s, revenue}, {u"COGS"_s, cogs}, {u"Gross Profit"_s, std::move(profit)}};
    return c;
}

namespace
{
template <class Row, class Name, class Value>
report_chart::Chart first_ten(const std::vector<Row> &rows, const QString &header,
                              const QString &series, report_chart::Unit unit, Name name,
                              Value value)
{
    report_chart::Chart c;
    c.kind = report_chart::Kind::HORIZONTAL_BARS;
    c.unit = unit;
    c.point_header = header;
    c.series.push_back({series, {}});
    for (std::size_t i = 0; i < rows.size() && i < std::size_t(report_chart::TOP_COUNT); ++i) {
        c.points << name(rows[i]);
        c.series[0].values.push_back(value(rows[i]));
    }
    return c;
}
} // namespace

report_chart::Chart top_products_chart(const std::vector<ProductSales> &products)
{
    return first_ten(
        products, u"Product"_s, u"Qty Sold"_s, report_chart::Unit::GENERAL,
        [](const ProductSales &p) { return p.name; }, [](const ProductSales &p) { return p.qty; });
}

report_chart::Chart named_totals_chart(const std::vector<NamedTotal> &totals,
                                       const QString &point_header)
{
    return first_ten(
        totals, point_header, u"Total Revenue"_s, report_chart::Unit::MONEY,
        [](const NamedTotal &t) { return t.name; }, [](const NamedTotal &t) { return t.revenue; });
}

TodayGlance today_glance(const QDate &today)
{
    const QDate week_ago = today.addDays(-7);
    const report_chart::PerDay days = sales_per_day(range_of(week_ago, today));
    auto day = [&](int i) {
        return DayGlance{days.sums(GRAND_TOTAL)[std::size_t(i)], days.counts()[std::size_t(i)]};
    };
    return {day(days.days() - 1), day(0)};
}

void for_each_daily_sale(const Range &range,
                         const std::function<void(const DailySaleBytes &)> &visit)
{
    auto s = get_read_session();
    RawQuery q(s, "SELECT s.id, s.invoice_no, u.name, s.created_at, s.subtotal, s.tax_total, "
                  "s.discount_total, s.grand_total FROM sales s "
                  "LEFT JOIN users u ON u.id = s.cashier_id WHERE"
                  " s.created_at >= ?1 AND s.created_at < ?2 AND s.payment_status = ?3 "
                  "ORDER BY s.created_at NULLS FIRST, s.id");
    q.bind(1, range.start);
    q.bind(2, range.end_exclusive);
    q.bind(3, PAID);
    DailySaleBytes r;
    while (q.step()) {
        r.id = q.int64(0);
        r.invoice_no = q.text(1);
        r.cashier = q.bytes(2);
        r.created_at = q.text(3);
        r.subtotal = q.real(4);
        r.tax = q.real(5);
        r.discount = q.real(6);
        r.grand_total = q.real(7);
        visit(r);
    }
}

int64_t count_sales_stamped(const Range &range)
{
    auto s = get_read_session();
    return dbmap::scalar<int64_t>(
               s, "SELECT COUNT(*) FROM sales WHERE created_at >= ?1 AND created_at < ?2",
               range.start, range.end_exclusive)
        .value_or(0);
}

std::vector<DailySale> daily_sales(const Range &range)
{
    const auto text = [](std::string_view b) {
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    };
    std::vector<DailySale> out;
    for_each_daily_sale(range, [&](const DailySaleBytes &b) {
        DailySale r;
        r.id = b.id;
        r.invoice_no = text(b.invoice_no);
        if (b.cashier)
            r.cashier = text(*b.cashier);
        r.created_at = text(b.created_at);
        r.subtotal = b.subtotal;
        r.tax = b.tax;
        r.discount = b.discount;
        r.grand_total = b.grand_total;
        out.push_back(std::move(r));
    });
    return out;
}

std::vector<ProductSales> top_products(const Range &range)
{
    return product_sales(range, ProductOrder::BY_QTY);
}

std::vector<NamedTotal> sales_by_cashier(const Range &range)
{
    return run<NamedTotal>("SELECT u.name, COUNT(*), COALESCE(SUM(s.grand_total), 0) "
                           "FROM sales s JOIN users u ON u.id = s.cashier_id WHERE" +
                               COUNTED + "GROUP BY u.id ORDER BY 3 DESC, u.name, u.id",
                           range, read_named_total, true);
}

std::vector<NamedTotal> sales_by_customer(const Range &range)
{
    return run<NamedTotal>("SELECT s.customer_name, COUNT(*), COALESCE(SUM(s.grand_total), 0) "
                           "FROM sales s WHERE" +
                               COUNTED + "GROUP BY s.customer_name ORDER BY 3 DESC, 1 NULLS FIRST",
                           range, read_named_total, true);
}

ProfitLoss profit_loss(const Range &range, bool per_day)
{
    ProfitLoss out;
    if (per_day)
        out.per_day = report_chart::PerDay(range.from, range.to, 2);
    out.products = product_sales(range, ProductOrder::BY_REVENUE, per_day ? &out.per_day : nullptr);
    auto s = get_read_session();
    out.net_revenue = dbmap::scalar<double>(s,
                                            "SELECT COALESCE(SUM(COALESCE(s.grand_total, 0) - "
                                            "COALESCE(s.tax_total, 0)), 0) FROM sales s WHERE" +
                                                COUNTED,
                                            range.start, range.end_exclusive, PAID)
                          .value_or(0.0);
    return out;
}

void for_each_stock_value(const std::function<void(const StockValueBytes &)> &visit)
{
    // The active products of the kept catalogue, in id order (their null numbers read as 0).
    StockValueBytes r;
    for (const KeptProduct &p : kept_products()) {
        if (!p.is_active)
            continue;
        r.product_id = p.id;
        r.sku = p.sku;
        r.name = p.name;
        r.stock_qty = p.stock_qty;
        r.cost_price = p.cost_price;
        visit(r);
    }
}

std::vector<SalesReturnRow> sales_returns(const Range &range)
{
    // The returned products are named from the kept catalogue, brought up to date before the
    // session (see product_names): a look-up per row in memory rather than in the database.
    const std::vector<KeptProduct> &kept = kept_products();
    auto s = get_read_session();
    auto st = s.prepare(
        "SELECT s.id, s.invoice_no, r.product_id, r.qty, "
        "CASE WHEN r.sale_item_id IS NULL THEN 0 ELSE r.qty * COALESCE(si.unit_price, 0) END, "
        "r.restocked, u.name, r.created_at "
        "FROM returns r LEFT JOIN sales s ON s.id = r.sale_id "
        "LEFT JOIN sale_items si ON si.id = r.sale_item_id "
        "LEFT JOIN users u ON u.id = r.created_by_id "
        "WHERE r.created_at >= ?1 AND r.created_at < ?2 "
        "ORDER BY r.created_at DESC NULLS LAST, r.id DESC");
    dbmap::bind_all(st, range.start, range.end_exclusive);
    std::vector<SalesReturnRow> rows;
    std::vector<std::optional<int64_t>> products;
    while (st.executeStep()) {
        SalesReturnRow r;
        r.sale_id = optional_at<int64_t>(st, 0);
        r.invoice_no = text_at(st, 1);
        products.push_back(optional_at<int64_t>(st, 2));
        r.qty = st.getColumn(3).getDouble();
        r.value = st.getColumn(4).getDouble();
        r.restocked = value_or<bool>(st, 5, false);
        r.processed_by = text_at(st, 6);
        r.created_at = text_at(st, 7);
        rows.push_back(std::move(r));
    }
    std::vector<QString> names = product_names(s, kept, products);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].product_name = std::move(names[i]);
    return rows;
}

std::vector<PurchaseOrderRow> purchase_orders(const Range &range)
{
    return run<PurchaseOrderRow>(
        "SELECT po.id, po.po_number, sup.name, po.status, po.order_date, COUNT(poi.id), "
        "COALESCE(SUM(poi.qty_ordered * poi.unit_cost), 0) "
        "FROM purchase_orders po LEFT JOIN suppliers sup ON sup.id = po.supplier_id "
        "LEFT JOIN purchase_order_items poi ON poi.po_id = po.id "
        "WHERE po.order_date >= ?1 AND po.order_date < ?2 "
        "GROUP BY po.id, sup.name ORDER BY po.order_date DESC, po.id DESC",
        range,
        [](const Statement &st) {
            PurchaseOrderRow r;
            r.id = st.getColumn(0).getInt64();
            r.po_number = text_at(st, 1);
            r.supplier = text_at(st, 2);
            r.status = text_at(st, 3);
            r.order_date = text_at(st, 4);
            r.items = st.getColumn(5).getInt64();
            r.value = st.getColumn(6).getDouble();
            return r;
        },
        false);
}

std::vector<PurchaseReturnRow> purchase_returns(const Range &range)
{
    return run<PurchaseReturnRow>(
        "SELECT sup.name, p.name, pr.qty, pr.unit_cost, pr.created_at "
        "FROM purchase_returns pr LEFT JOIN suppliers sup ON sup.id = pr.supplier_id "
        "LEFT JOIN products p ON p.id = pr.product_id "
        "WHERE pr.created_at >= ?1 AND pr.created_at < ?2 ORDER BY pr.created_at DESC, pr.id DESC",
        range,
        [](const Statement &st) {
            PurchaseReturnRow r;
            r.supplier = text_at(st, 0);
            r.product = text_at(st, 1);
            r.qty = st.getColumn(2).getDouble();
            r.unit_cost = st.getColumn(3).getDouble();
            r.created_at = text_at(st, 4);
            return r;
        },
        false);
}

std::optional<InvoiceDetail> invoice_detail(int64_t sale_id)
{
    auto s = get_read_session();
    auto head = s.prepare("SELECT s.invoice_no, s.created_at, u.name, s.customer_name, s.notes, "
                          "s.subtotal, s.discount_total, s.tax_total, s.grand_total "
                          "FROM sales s LEFT JOIN users u ON u.id = s.cashier_id WHERE s.id = ?");
    dbmap::bind_all(head, sale_id);
    if (!head.executeStep())
        return std::nullopt;
    InvoiceDetail d;
    d.invoice_no = text_at(head, 0);
    d.created_at = text_at(head, 1);
    d.cashier = optional_at<QString>(head, 2);
    d.customer = optional_at<QString>(head, 3);
    d.notes = optional_at<QString>(head, 4);
    d.subtotal = value_or(head, 5, 0.0);
    d.discount = value_or(head, 6, 0.0);
    d.tax = value_or(head, 7, 0.0);
    d.grand_total = value_or(head, 8, 0.0);

    auto lines = s.prepare("SELECT p.name, si.qty, si.unit_price, si.line_total FROM sale_items si "
                           "LEFT JOIN products p ON p.id = si.product_id WHERE si.sale_id = ? "
                           "ORDER BY si.id");
    dbmap::bind_all(lines, sale_id);
    while (lines.executeStep())
        d.lines.push_back({optional_at<QString>(lines, 0), lines.getColumn(1).getDouble(),
                           lines.getColumn(2).getDouble(), lines.getColumn(3).getDouble()});
    auto pays = s.prepare("SELECT method, amount FROM payments WHERE sale_id = ? ORDER BY id");
    dbmap::bind_all(pays, sale_id);
    while (pays.executeStep())
        d.payments.push_back({text_at(pays, 0), pays.getColumn(1).getDouble()});
    return d;
}

std::optional<PurchaseOrderDetail> purchase_order_detail(int64_t po_id)
{
    auto s = get_read_session();
    auto head = s.prepare("SELECT po.po_number, sup.name, u.name, po.notes, po.status, "
                          "po.order_date FROM purchase_orders po "
                          "LEFT JOIN suppliers sup ON sup.id = po.supplier_id "
                          "LEFT JOIN users u ON u.id = po.created_by_id WHERE po.id = ?");
    dbmap::bind_all(head, po_id);
    if (!head.executeStep())
        return std::nullopt;
    PurchaseOrderDetail d;
    d.po_number = text_at(head, 0);
    d.supplier = optional_at<QString>(head, 1);
    d.created_by = optional_at<QString>(head, 2);
    d.notes = optional_at<QString>(head, 3);
    d.status = text_at(head, 4);
    d.order_date = text_at(head, 5);
    auto lines = s.prepare("SELECT p.name, poi.qty_ordered, COALESCE(poi.qty_received, 0), "
                           "poi.unit_cost FROM purchase_order_items poi "
                           "LEFT JOIN products p ON p.id = poi.product_id WHERE poi.po_id = ? "
                           "ORDER BY poi.id");
    dbmap::bind_all(lines, po_id);
    while (lines.executeStep()) {
        OrderLine l{optional_at<QString>(lines, 0), lines.getColumn(1).getDouble(),
                    lines.getColumn(2).getDouble(), lines.getColumn(3).getDouble()};
        d.total += l.qty_ordered * l.unit_cost;
        d.lines.push_back(std::move(l));
    }
    return d;
}

} // namespace reports
