#include "data_generator.h"

#include "core/database/connection.h"
#include "core/formatting.h"
#include "core/pricing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <SQLiteCpp/Statement.h>

using namespace Qt::StringLiterals;

// Money formatting: the currency symbol is kept once read, so a call is only the formatting.
static void BM_FmtMoney(benchmark::State &state)
{
    shared_catalogue({.products = 1000});
    double v = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmt_money(v));
        v += 0.01;
    }
}
BENCHMARK(BM_FmtMoney);

// The settings query that a formatting call would cost if it read the symbol every time.
static void BM_CurrencyQuerySql(benchmark::State &state)
{
    shared_catalogue({.products = 1000});
    auto &db = db_connection();
    for (auto _ : state) {
        SQLite::Statement st(db, "SELECT currency_symbol FROM store_settings WHERE id = 1");
        benchmark::DoNotOptimize(st.executeStep());
    }
}
BENCHMARK(BM_CurrencyQuerySql);

// Totals are recomputed from scratch after every change; a large cart keeps that cheap.
static void BM_ComputeTotals(benchmark::State &state)
{
    std::vector<CartLine> lines;
    for (int i = 0; i < state.range(0); ++i) {
        ProductSnapshot p;
        p.id = i;
        p.sale_price = 10 + i;
        p.discount_percent = 5;
        p.tax_rate = 8;
        p.volume_tiers = {{10, 9}, {50, 8}};
        lines.emplace_back(p, 1 + i % 60);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_totals(lines, 10));
}
BENCHMARK(BM_ComputeTotals)->Arg(10)->Arg(200);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_db_connection();
    return 0;
}
