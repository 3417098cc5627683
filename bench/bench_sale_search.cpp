#include "data_generator.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/register_lookup.h"
#include "ui/product_grid.h"
#include "ui/sale_top_bar.h"
#include "ui/sale_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// The register's search on a catalogue of 100,000 active products: every keystroke reads the
// matching products again and refills the grid.

namespace
{
const CatalogueSize CATALOGUE{.products = 100000};

User admin()
{
    auto s = get_session();
    return dbmap::select<User>(s, "ORDER BY id LIMIT 1").front();
}

const QString SEARCHES[] = {u""_s, u"pr"_s, u"Product 0123"_s};
const char *const SEARCH_NAMES[] = {"all", "one_letter", "narrow"};
} // namespace

// The grid query alone.
static void BM_GridQuery(benchmark::State &state)
{
    shared_catalogue(CATALOGUE);
    const QString &search = SEARCHES[state.range(0)];
    std::size_t rows = 0;
    for (auto _ : state)
        rows = grid_rows(std::nullopt, search).size();
    state.SetLabel(SEARCH_NAMES[state.range(0)]);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GridQuery)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Shows the sale screen at its usual size on the shared catalogue, with the grid laid out.
static void open_on_catalogue(SaleWindow &window)
{
    window.resize(1280, 760);
    window.show();
    QApplication::processEvents();
    window.reflow_grid();
}

// One keystroke on the real screen: the search field's change, the query and the grid refill
// with the tiles in view. Alternates between two texts so that every iteration is a change.
static void BM_SearchKeystroke(benchmark::State &state)
{
    shared_catalogue(CATALOGUE);
    SaleWindow window(admin(), {});
    open_on_catalogue(window);
    QLineEdit *search = window.top_bar()->search_input();
    const QString &text = SEARCHES[state.range(0)];
    const QString other = text.isEmpty() ? u"Product"_s : text.left(text.size() - 1);
    bool flip = false;
    for (auto _ : state) {
        search->setText(flip ? other : text);
        flip = !flip;
    }
    state.SetLabel(SEARCH_NAMES[state.range(0)]);
    state.counters["tiles"] = double(window.product_grid()->visible_tiles().size());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Scrolling one page through the full catalogue: the tiles in view are bound to new products.
static void BM_ScrollPage(benchmark::State &state)
{
    shared_catalogue(CATALOGUE);
    SaleWindow window(admin(), {});
    open_on_catalogue(window);
    QScrollBar *bar = window.product_grid()->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_db_connection(); // before the statics holding statements are destroyed
    return 0;
}
