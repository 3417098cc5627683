#include "data_generator.h"

#include "core/formatting.h"
#include "core/pricing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// Money formatting reads the settings row on every call; the register does it nine times per
// keystroke.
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
    return 0;
}
