// The purchase line dialogs on the big shop (100,000 products): opening the new-order line
// dialog and the purchase-return dialog until painted, and a keystroke in the product drop-down
// (the completer filters every product text, the popup painted), each beside its limit: the
// same rows read by a bare sqlite3 statement plus one paint of the same shown dialog.

#include "bench_support.h"

#include "core/database/connection.h"
#include "core/database/session.h"
#include "ui/purchasing/add_po_item_dialog.h"
#include "ui/purchasing/create_purchase_return_dialog.h"
#include "ui/widgets/product_picker.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The drop-down's rows, put in name order in memory (step_and_sort_rows).
const char *const CHOICES_SQL =
    "SELECT id, name, sku, cost_price FROM products WHERE is_active = 1";

// Opening the new-order line dialog until painted. `after_write`: each opening follows a
// product's cost saved by the program (outside the measure), so that it brings its kept
// products up to date first.
void measure_add_line(benchmark::State &state, bool after_write)
{
    open_shop(BIG_SHOP);
    AddPOItemDialog(nullptr).show(); // the first opening in this run reads the products
    int offered = 0;
    int64_t n = 0;
    for (auto _ : state) {
        if (after_write) {
            state.PauseTiming();
            {
                auto s = get_session();
                s.exec("UPDATE products SET cost_price = cost_price WHERE id = " +
                       std::to_string(1 + n++ % 1000));
                s.commit();
            }
            state.ResumeTiming();
        }
        AddPOItemDialog dialog(nullptr);
        dialog.show();
        paint(&dialog);
        offered = dialog.product_combo()->count();
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
    state.counters["products"] = offered;
}

// After the first: the drop-down filled with the products kept for the run.
void open_add_line(benchmark::State &state)
{
    measure_add_line(state, false);
}

void open_add_line_after_write(benchmark::State &state)
{
    measure_add_line(state, true);
}

void open_add_line_limit(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    AddPOItemDialog dialog(nullptr);
    dialog.show();
    paint(&dialog);
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_and_sort_rows(CHOICES_SQL, 1));
        paint(&dialog);
    }
}

// Opening the purchase-return dialog after the first: suppliers read, the kept products shown,
// dialog painted.
void open_return(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    CreatePurchaseReturnDialog(nullptr).show(); // the first opening in this run

    for (auto _ : state) {
        CreatePurchaseReturnDialog dialog(nullptr);
        dialog.show();
        paint(&dialog);
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
}

void open_return_limit(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    CreatePurchaseReturnDialog dialog(nullptr);
    dialog.show();
    paint(&dialog);
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name FROM suppliers WHERE is_active = 1 ORDER BY name, id"));
        benchmark::DoNotOptimize(step_and_sort_rows(CHOICES_SQL, 1));
        paint(&dialog);
    }
}

// A letter typed into the drop-down's field and taken back: the matches filtered, the popup
// and dialog painted.
const Qt::Key TYPED[] = {Qt::Key_K, Qt::Key_A, Qt::Key_Backspace, Qt::Key_Backspace};
const char *const PREFIXES[] = {"k", "ka", "k", ""};

void filter_keystroke(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    AddPOItemDialog dialog(nullptr);
    dialog.show();
    paint(&dialog);
    ProductPicker *picker = dialog.product_combo();
    QLineEdit *field = picker->lineEdit();
    if (!field) {
        state.SkipWithError("the drop-down takes no typing");
        return;
    }
    field->clear();
    field->setFocus();
    std::size_t n = 0;
    for (auto _ : state) {
        QTest::keyClick(field, TYPED[n++ % std::size(TYPED)]);
        paint(&dialog);
        if (picker->completer() && picker->completer()->popup()->isVisible())
            paint(picker->completer()->popup());
    }
}

void filter_limit(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    std::size_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name FROM products WHERE is_active = 1 AND name LIKE ?1 ORDER BY name, id",
            {QString::fromLatin1(PREFIXES[n++ % std::size(PREFIXES)]) + u"%"_s}));
}

void add(const char *name, void (*fn)(benchmark::State &))
{
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        add("BM_OpenAddPOItemDialog", open_add_line);
        add("BM_OpenAddPOItemDialogLimit", open_add_line_limit);
        add("BM_OpenAddPOItemDialogAfterWrite", open_add_line_after_write);
        add("BM_OpenPurchaseReturnDialog", open_return);
        add("BM_OpenPurchaseReturnDialogLimit", open_return_limit);
        add("BM_ProductFilterKeystroke", filter_keystroke);
        add("BM_ProductFilterLimit", filter_limit);
    });
}
