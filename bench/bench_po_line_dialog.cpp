// The purchase line dialogs with a 100,000-product catalogue: opening the new-order line dialog
// and the purchase-return dialog must feel immediate, and filtering the product drop-down as the
// user types must keep up with typing. Each is measured beside the raw query it rests on.

#include "data_generator.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/purchasing/purchasing.h"
#include "ui/purchasing/add_po_item_dialog.h"
#include "ui/purchasing/create_purchase_return_dialog.h"
#include "ui/widgets/product_picker.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCompleter>

using namespace Qt::StringLiterals;

namespace {

constexpr int PRODUCTS = 100000;

void with_supplier()
{
    auto s = get_session();
    if (dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM suppliers").value_or(0) == 0) {
        s.exec("INSERT INTO suppliers (name, is_active) VALUES ('Acme', 1)");
        s.commit();
    }
}

} // namespace

// The drop-down's query alone, stepped without building any value.
static void BM_ProductChoicesSql(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    for (auto _ : state)
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name, sku, cost_price FROM products WHERE is_active = 1 "
            "ORDER BY name, id"));
}
BENCHMARK(BM_ProductChoicesSql)->Unit(benchmark::kMillisecond);

// The query with each row read into a choice, as the dialogs read it.
static void BM_ActiveProductChoices(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    for (auto _ : state) {
        auto choices = purchasing::active_product_choices();
        benchmark::DoNotOptimize(choices.data());
    }
}
BENCHMARK(BM_ActiveProductChoices)->Unit(benchmark::kMillisecond);

// Opening the new-order line dialog: products read, drop-down filled, dialog shown.
static void BM_OpenAddPOItemDialog(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    int offered = 0;
    for (auto _ : state) {
        AddPOItemDialog dialog(nullptr);
        dialog.show();
        QCoreApplication::processEvents();
        offered = dialog.product_combo()->count();
    }
    state.counters["products"] = offered;
}
BENCHMARK(BM_OpenAddPOItemDialog)->Unit(benchmark::kMillisecond);

// Opening the purchase-return dialog: suppliers and products read, dialog shown.
static void BM_OpenPurchaseReturnDialog(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    with_supplier();
    for (auto _ : state) {
        CreatePurchaseReturnDialog dialog(nullptr);
        dialog.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenPurchaseReturnDialog)->Unit(benchmark::kMillisecond);

// One keystroke in the drop-down: the completer filters every product text.
static void BM_FilterAsTyped(benchmark::State &state)
{
    shared_catalogue({.products = PRODUCTS});
    AddPOItemDialog dialog(nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    QCompleter *completer = dialog.product_combo()->completer();
    const QStringList typed = {u"0"_s, u"01"_s, u"012"_s, u"0123"_s, u"SKU0999"_s};
    int i = 0;
    int matches = 0;
    for (auto _ : state) {
        completer->setCompletionPrefix(typed[i++ % typed.size()]);
        matches = completer->completionCount();
    }
    state.counters["last_matches"] = matches;
}
BENCHMARK(BM_FilterAsTyped)->Unit(benchmark::kMillisecond);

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
