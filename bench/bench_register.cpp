// The register on a big shop: 100,000 products and (in the big shop) 1,000,000 recorded sales.
// Every measure of the screen has its raw SQLite counterpart or its small-shop twin in this
// same program, so that scripts/bench can compare them within one run.

#include "data_generator.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "ui/register/payment_panel.h"
#include "ui/register/product_grid.h"
#include "ui/register/sale_top_bar.h"
#include "ui/register/sale_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
const CatalogueSize CATALOGUE{.products = 100000};

// 0: the catalogue alone, no sale recorded; 1: the same catalogue with a million sales.
void use_shop(int64_t with_sales)
{
    if (with_sales)
        big_shop(big_shop_dir());
    else
        shared_catalogue(CATALOGUE);
}

// The catalogue with this many customers, in a folder of its own.
void use_catalogue_with_customers(int customers)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto &slot = made[customers];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        generate_catalogue(slot->path(), CATALOGUE);
        add_customers(customers);
    } else {
        close_db_connection();
        set_app_dir_override(slot->path());
    }
}

User admin()
{
    auto s = get_session();
    return dbmap::select<User>(s, "ORDER BY id LIMIT 1").front();
}

// The sale screen at its usual size, shown and laid out.
std::unique_ptr<SaleWindow> open_screen()
{
    auto window = std::make_unique<SaleWindow>(admin(), std::function<void()>{});
    window->resize(1280, 760);
    window->show();
    QApplication::processEvents();
    window->reflow_grid();
    QApplication::processEvents();
    return window;
}

// The barcode of product `id` as the generator wrote it.
QString barcode_of(int64_t id) { return u"89%1"_s.arg(id, 10, 10, QChar(u'0')); }

// Each search alternates with a shorter or longer text, so that every iteration is a change.
struct Search {
    const char *label;
    QString text;
    QString other;
};
const Search SEARCHES[] = {
    {"all", u""_s, u"Product"_s},
    {"one_letter", u"p"_s, u"pr"_s},
    {"narrow", u"Product 0123"_s, u"Product 012"_s},
};
} // namespace

// The raw LIKE query the search used to run per keystroke, stepped without building a value.
static void BM_SearchLikeSql(benchmark::State &state)
{
    use_shop(1);
    const Search &search = SEARCHES[state.range(0)];
    bool flip = false;
    int64_t rows = 0;
    for (auto _ : state) {
        const QString text = flip ? search.other : search.text;
        flip = !flip;
        auto s = get_session();
        auto st = s.prepare("SELECT id, coalesce(image_path, '') != '' FROM products "
                            "WHERE is_active = 1 AND (?1 IS NULL OR category_id = ?1) "
                            "AND (?2 = '' OR name LIKE ?3) ORDER BY name, id");
        st.bind(1);
        st.bind(2, text.toStdString());
        st.bind(3, (u"%"_s + text + u"%"_s).toStdString());
        rows = 0;
        while (st.executeStep())
            ++rows;
    }
    state.SetLabel(search.label);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SearchLikeSql)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One keystroke in the search field of the real screen, until the grid shows the tiles in view.
static void BM_SearchKeystroke(benchmark::State &state)
{
    use_shop(1);
    auto window = open_screen();
    QLineEdit *field = window->top_bar()->search_input();
    const Search &search = SEARCHES[state.range(0)];
    bool flip = false;
    for (auto _ : state) {
        field->setText(flip ? search.other : search.text);
        flip = !flip;
        QApplication::processEvents();
    }
    state.SetLabel(search.label);
    state.counters["rows"] = double(window->product_grid()->rows().size());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Scanning an item already in a cart of N lines: the line, the totals and the labels are
// refreshed and painted. Arguments: lines in the cart, and 0 or 1 million sales.
static void BM_Scan(benchmark::State &state)
{
    use_shop(state.range(1));
    auto window = open_screen();
    for (int64_t id = 1; id <= state.range(0); ++id)
        window->add_product_id_to_cart(id);
    QApplication::processEvents();
    QLineEdit *field = window->top_bar()->barcode_input();
    const QString code = barcode_of(state.range(0)); // the last line's product
    for (auto _ : state) {
        field->setText(code);
        window->on_barcode_scanned();
        QApplication::processEvents();
    }
    state.counters["lines"] = double(window->cart().size());
}
BENCHMARK(BM_Scan)->Args({1, 0})->Args({1, 1})->Args({40, 1})->Unit(benchmark::kMicrosecond);

// A keystroke in the paid field of a 5-line cart: due and change shown. Argument: 0 or 1
// million sales.
static void BM_PaidKeystroke(benchmark::State &state)
{
    use_shop(state.range(0));
    auto window = open_screen();
    for (int64_t id = 1; id <= 5; ++id)
        window->add_product_id_to_cart(id);
    QLineEdit *paid = window->payment_panel()->paid_amount_input();
    bool flip = false;
    for (auto _ : state) {
        paid->setText(flip ? u"100"_s : u"1000"_s);
        flip = !flip;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PaidKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Opening the sale screen on the catalogue, with no customer or with 5,000 in the picker.
static void BM_OpenSaleScreen(benchmark::State &state)
{
    use_catalogue_with_customers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(open_screen().get());
}
// Longer runs: an opening takes about 0.1 s and the difference sought is a few milliseconds.
BENCHMARK(BM_OpenSaleScreen)->Arg(0)->Arg(5000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

// Scrolling one page through the full catalogue: the tiles in view are bound to new products.
static void BM_ScrollPage(benchmark::State &state)
{
    use_shop(1);
    auto window = open_screen();
    QScrollBar *bar = window->product_grid()->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_db_connection(); // before the statics holding statements are destroyed
    return 0;
}
