// The Barcode Stickers screen on the big shop (100,000 products): entering it and reloading its
// table until painted, each beside its limit (the same rows read by a bare sqlite3 statement
// plus one paint of the same shown screen); and a sheet of 500 stickers written to PDF, beside
// the same pages with outlines and texts only.

#include "bench_support.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/catalogue/sticker_sheet.h"
#include "ui/catalogue/barcode_sticker_window.h"
#include "ui/widgets/record_table_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using sticker_sheet::StickerLabel;

namespace
{


QTemporaryDir &out_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// 500 stickers: `products` products with 500 / products copies each.
std::vector<StickerLabel> labels_of(int products)
{
    std::vector<StickerLabel> labels;
    for (int p = 0; p < products; ++p)
        labels.insert(labels.end(), static_cast<std::size_t>(500 / products),
                      StickerLabel{p + 1, u"Product %1"_s.arg(p + 1, 6, 10, QChar(u'0')),
                                   u"Rs. 1,234.50"_s,
                                   u"8900000%1"_s.arg(p + 1, 5, 10, QChar(u'0'))});
    return labels;
}

} // namespace

// The limit of the two measures below: the screen's rows read bare, one paint of the screen.
static void BM_StickerScreenLimit(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    BarcodeStickerWindow window(first_admin());
    window.resize(1100, 700);
    window.show();
    paint(&window);
    for (auto _ : state) {
        // The screen's rows, put in name order in memory.
        benchmark::DoNotOptimize(step_and_sort_rows(
            "SELECT id, sku, COALESCE(NULLIF(barcode, ''), sku), name, sale_price FROM products "
            "WHERE is_active = 1",
            3));
        paint(&window);
    }
}
BENCHMARK(BM_StickerScreenLimit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Refilling the table of a shown screen: query, texts and the model reset.
static void BM_LoadStickerProducts(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    BarcodeStickerWindow window(first_admin());
    window.resize(1100, 700);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.load_products();
        paint(&window);
    }
    state.counters["rows"] = window.model()->rowCount();
}
BENCHMARK(BM_LoadStickerProducts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Choosing the sidebar entry: the screen built, loaded, shown and painted.
static void BM_OpenStickerScreen(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    const User admin = first_admin();
    for (auto _ : state) {
        auto window = std::make_unique<BarcodeStickerWindow>(admin);
        window->resize(1100, 700);
        window->show();
        paint(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStickerScreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A PDF of 500 stickers on A4: of 500 products (a barcode each), or of 50 products with ten
// copies each (a barcode per product, reused by its copies).
static void BM_StickerPdf500(benchmark::State &state)
{
    const std::vector<StickerLabel> labels = labels_of(static_cast<int>(state.range(0)));
    const QString path = out_dir().filePath(u"stickers.pdf"_s);
    for (auto _ : state) {
        const auto printer = sticker_sheet::pdf_printer(path);
        printer->setPageSize(QPageSize(QPageSize::A4));
        if (!sticker_sheet::run_job(*printer, labels))
            state.SkipWithError("could not write the PDF");
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_StickerPdf500)->Arg(500)->Arg(50)->Unit(benchmark::kMillisecond);

// The same pages with the outlines and texts only: what the PDF writer costs without barcodes.
static void BM_StickerPdf500NoBarcodes(benchmark::State &state)
{
    const std::vector<StickerLabel> labels = labels_of(500);
    const QString path = out_dir().filePath(u"outlines.pdf"_s);
    for (auto _ : state) {
        const auto printer = sticker_sheet::pdf_printer(path);
        printer->setPageSize(QPageSize(QPageSize::A4));
        sticker_sheet::run_job(
            *printer, labels,
            [](QPainter &painter, QPrinter &on, const std::vector<StickerLabel> &list) {
                const sticker_sheet::SheetGrid grid = sticker_sheet::sheet_grid(on);
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const int at = int(i % std::size_t(grid.per_page()));
                    if (i > 0 && at == 0)
                        on.newPage();
                    const QRectF r = grid.label_rect(at);
                    painter.drawRect(r);
                    painter.drawText(r, Qt::AlignCenter,
                                     list[i].name + list[i].price + list[i].code);
                }
            });
    }
}
BENCHMARK(BM_StickerPdf500NoBarcodes)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {});
}
