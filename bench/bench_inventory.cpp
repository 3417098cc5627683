// The Inventory screen on this run's shop (scripts/bench runs it on 10,000, 100,000 and 300,000
// products): entering it until its products tab is painted (the first time in a run, and
// later), and reloading that tab, each beside the same rows read by a bare sqlite3 statement.

#include "bench_support.h"

#include "core/database/connection.h"
#include "ui/catalogue/inventory_window.h"

#include <QApplication>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// The rows of the products tab, as its list shows them (category by name); put in name order in
// memory (step_and_sort_rows), faster than SQLite's sorter.
const char *const PRODUCTS_SQL =
    "SELECT p.id, p.sku, p.barcode, p.name, c.name, p.cost_price, p.sale_price, "
    "p.discount_percent, p.stock_qty, p.is_active FROM products p "
    "LEFT JOIN categories c ON c.id = p.category_id";
constexpr int NAME_COLUMN = 3;

std::unique_ptr<InventoryWindow> open_screen(const User &user)
{
    auto window = std::make_unique<InventoryWindow>(user);
    window->resize(1100, 700);
    window->show();
    paint(window.get());
    return window;
}

// Entering the screen: built (every tab loaded), shown, the products tab painted. The products
// tab is filled from the catalogue the program keeps in memory, read whole from the database the
// first time a run needs it: `first` measures that first entry (the connection opened again
// before each, so that the kept copy is read anew), the other measure every later entry (the
// first one made before the timing).
void enter(benchmark::State &state, bool first)
{
    open_shop(bench_shop());
    const User admin = first_admin();
    if (!first) {
        open_screen(admin).reset();
        QApplication::processEvents();
    }
    int64_t rows = 0;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            server_cpu.pause();
            close_db_connection();
            server_cpu.resume();
            state.ResumeTiming();
        }
        auto window = open_screen(admin);
        state.PauseTiming();
        server_cpu.pause();
        rows = window->products_table()->model()->rowCount();
        window.reset();
        QApplication::processEvents();
        server_cpu.resume();
        state.ResumeTiming();
    }
    if (rows != bench_shop().products)
        state.SkipWithError("the products tab does not list every product");
}

void open_inventory(benchmark::State &state) { enter(state, false); }

void open_inventory_first(benchmark::State &state) { enter(state, true); }

// Its limit: the rows of its four tabs read bare, and one paint of the same shown screen.
void open_inventory_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    for (auto _ : state) {
        paint(window.get());
        benchmark::DoNotOptimize(step_and_sort_rows(PRODUCTS_SQL, NAME_COLUMN));
        benchmark::DoNotOptimize(step_all_rows("SELECT id, name FROM categories ORDER BY name"));
        benchmark::DoNotOptimize(step_all_rows("SELECT id, name, code FROM units ORDER BY name"));
        benchmark::DoNotOptimize(step_and_sort_rows(
            "SELECT id, sku, name, stock_qty, reorder_level FROM products WHERE is_active = 1 "
            "AND stock_qty <= reorder_level", 2));
    }
}

// Reloading the products tab of the shown screen (as after saving a product) until painted.
void reload_products(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        window->load_products();
        paint(window.get());
    }
}

void reload_products_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen(first_admin());
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_and_sort_rows(PRODUCTS_SQL, NAME_COLUMN));
        paint(window.get());
    }
}

void add(const char *name, void (*fn)(benchmark::State &))
{
    benchmark::RegisterBenchmark(at_shop(name).c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        add("BM_OpenInventory", open_inventory);
        add("BM_OpenInventoryFirst", open_inventory_first);
        add("BM_OpenInventoryLimit", open_inventory_limit);
        add("BM_ReloadProducts", reload_products);
        add("BM_ReloadProductsLimit", reload_products_limit);
    });
}
