#include "bench_support.h"

#include "core/database/sqlite_connection.h"
#include "core/formatting.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <SQLiteCpp/Statement.h>

using namespace Qt::StringLiterals;

// Money formatting: the currency symbol is kept once read, so a call is only the formatting.
static void BM_FmtMoney(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    double v = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmt_money(v));
        v += 0.01;
    }
}
BENCHMARK(BM_FmtMoney);

// The settings query that a formatting call would cost if it read the symbol every time: the
// formatting alone must cost less than it.
static void BM_CurrencyQuerySql(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    auto &db = db_connection();
    for (auto _ : state) {
        SQLite::Statement st(db, "SELECT currency_symbol FROM store_settings WHERE id = 1");
        benchmark::DoNotOptimize(st.executeStep());
    }
}
BENCHMARK(BM_CurrencyQuerySql);

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {});
}
