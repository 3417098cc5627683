// The look-ups that later screens make on a big shop (a sale's lines, a day's sales, a product's
// stock history), through their indexes and, for comparison, as the full scans they would be
// without them (NOT INDEXED).

#include "bench_support.h"

#include "core/database/sqlite_connection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace
{
struct Lookup {
    const char *label;
    const char *indexed;
    const char *scan;
};
const Lookup LOOKUPS[] = {
    {"sale_lines",
     "SELECT id, product_id, qty, line_total FROM sale_items WHERE sale_id = ? ORDER BY id",
     "SELECT id, product_id, qty, line_total FROM sale_items NOT INDEXED WHERE sale_id = ? "
     "ORDER BY id"},
    {"day_sales",
     "SELECT id, invoice_no, grand_total FROM sales WHERE created_at >= date(?, 'unixepoch') "
     "AND created_at < date(?, 'unixepoch', '+1 day') ORDER BY created_at",
     "SELECT id, invoice_no, grand_total FROM sales NOT INDEXED WHERE created_at >= "
     "date(?, 'unixepoch') AND created_at < date(?, 'unixepoch', '+1 day') ORDER BY created_at"},
    {"product_ledger",
     "SELECT id, change_qty, reason, created_at FROM inventory_ledger WHERE product_id = ? "
     "ORDER BY id",
     "SELECT id, change_qty, reason, created_at FROM inventory_ledger NOT INDEXED "
     "WHERE product_id = ? ORDER BY id"},
};

// Midnight (UTC) of the first day of the generated year.
int64_t first_day()
{
    static const int64_t day = (QDateTime::currentSecsSinceEpoch() - 364 * 86400) / 86400 * 86400;
    return day;
}

// A different key every iteration: a sale id, a day within the sales, a product id.
int64_t key(int which, int64_t n)
{
    switch (which) {
    case 0:
        return 1 + (n * 7919) % BIG_SHOP.sales;
    case 1:
        return first_day() + (n * 37 % 365) * 86400; // a day of the generated year
    default:
        return 1 + (n * 7919) % BIG_SHOP.products;
    }
}

void run(benchmark::State &state, bool indexed)
{
    open_shop(BIG_SHOP);
    const int which = int(state.range(0));
    const Lookup &l = LOOKUPS[which];
    SQLite::Statement st(db_connection(), indexed ? l.indexed : l.scan);
    int64_t n = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        st.reset();
        const int64_t k = key(which, ++n);
        st.bind(1, k);
        if (which == 1)
            st.bind(2, k);
        while (st.executeStep())
            ++rows;
    }
    state.SetLabel(l.label);
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
} // namespace

static void BM_LookupIndexed(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_LookupIndexed)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

static void BM_LookupFullScan(benchmark::State &state) { run(state, false); }
BENCHMARK(BM_LookupFullScan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {});
}
