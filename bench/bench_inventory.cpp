// The Inventory screen with a 100,000-product catalogue: it must open and reload its products
// table well under a second.

#include "data_generator.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/catalogue/catalogue.h"
#include "ui/catalogue/inventory_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

constexpr int PRODUCTS = 100000;

User first_admin()
{
    auto s = get_session();
    return dbmap::select<User>(s, "ORDER BY id").front();
}

} // namespace

// The list query alone, stepped without building any value.
static void BM_ProductsQuerySql(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    for (auto _ : state)
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT p.id, p.sku, p.barcode, p.name, c.name, p.cost_price, p.sale_price, "
            "p.discount_percent, p.stock_qty, p.is_active "
            "FROM products p LEFT JOIN categories c ON c.id = p.category_id "
            "ORDER BY p.name, p.id"));
}
BENCHMARK(BM_ProductsQuerySql)->Unit(benchmark::kMillisecond);

// The query with each row read into values, as load_products reads it.
static void BM_ForEachProduct(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    for (auto _ : state) {
        double sum = 0;
        catalogue::for_each_product([&](const catalogue::ProductListRow &p) { sum += p.stock_qty; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ForEachProduct)->Unit(benchmark::kMillisecond);

// Reloading the products table of a shown screen: query, formatting and the model reset.
static void BM_LoadProducts(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    InventoryWindow window(first_admin());
    window.resize(1100, 700);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.load_products();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = window.products_table()->model()->rowCount();
}
BENCHMARK(BM_LoadProducts)->Unit(benchmark::kMillisecond);

// Opening the screen: all four tabs built and loaded, then shown and laid out.
static void BM_OpenInventory(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    const User admin = first_admin();
    for (auto _ : state) {
        InventoryWindow window(admin);
        window.resize(1100, 700);
        window.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenInventory)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Cached statements must be finalised before the connection closes at exit.
    close_db_connection();
    return 0;
}
