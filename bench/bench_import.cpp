// Importing a products workbook of 10,000 rows into an empty shop, database writes included,
// beside openpyxl merely reading the same file (load_workbook and every cell's value, timed by
// Python's own process clock, interpreter start-up left out). Goal: the whole import is faster
// than that read.

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/schema.h"
#include "services/catalogue/bulk_import.h"
#include "services/files/xlsx_library.h"
#include "services/files/xlsx_reader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int ROWS = 10000;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The workbook, written once the way Excel writes one (shared strings): the template's twelve
// columns, 40 categories, 25 suppliers, 10 units, barcodes as text.
const QString &workbook_path()
{
    static const QString path = [] {
        const QString file = scratch().filePath(u"products_10000.xlsx"_s);
        const XlsxLibrary &lib = xlsx_library();
        lxw_workbook *wb = lib.workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *ws = lib.workbook_add_worksheet(wb, "Products");
        const QStringList &headers = bulk_import::PRODUCT_HEADERS();
        const auto text = [&](lxw_row_t r, lxw_col_t c, const QString &v) {
            lib.worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
        };
        for (qsizetype c = 0; c < headers.size(); ++c)
            text(0, static_cast<lxw_col_t>(c), headers[c]);
        for (int i = 1; i <= ROWS; ++i) {
            const auto r = static_cast<lxw_row_t>(i);
            text(r, 0, u"SKU%1"_s.arg(i, 6, 10, QChar(u'0')));
            text(r, 1, u"89%1"_s.arg(i, 11, 10, QChar(u'0')));
            text(r, 2, u"Imported Product %1"_s.arg(i));
            text(r, 3, u"Category %1"_s.arg(i % 40));
            text(r, 4, u"Supplier %1"_s.arg(i % 25));
            text(r, 5, u"Unit %1"_s.arg(i % 10));
            lib.worksheet_write_number(ws, r, 6, 10 + i % 90, nullptr);
            lib.worksheet_write_number(ws, r, 7, 15.5 + i % 120, nullptr);
            lib.worksheet_write_number(ws, r, 8, i % 3 ? 17 : 0, nullptr);
            lib.worksheet_write_number(ws, r, 9, i % 5, nullptr);
            lib.worksheet_write_number(ws, r, 10, 10, nullptr);
            text(r, 11, i % 7 ? u"Yes"_s : u"No"_s);
        }
        if (lib.workbook_close(wb) != LXW_NO_ERROR)
            throw std::runtime_error("the benchmark workbook could not be written");
        return file;
    }();
    return path;
}

// A fresh, empty shop in its own folder.
std::unique_ptr<QTemporaryDir> empty_shop()
{
    auto dir = std::make_unique<QTemporaryDir>();
    close_db_connection();
    set_app_dir_override(dir->path());
    init_db();
    return dir;
}

} // namespace

static void BM_ImportProducts(benchmark::State &state)
{
    const QString &file = workbook_path();
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = empty_shop();
        state.ResumeTiming();
        const auto result = bulk_import::import_products_from_excel(file);
        if (result.created != ROWS)
            state.SkipWithError("the import did not create every row");
        state.PauseTiming();
        close_db_connection();
        shop.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportProducts)->Unit(benchmark::kMillisecond);

// The same file imported again over the shop it made: every row an update.
static void BM_ImportProductsAgain(benchmark::State &state)
{
    const QString &file = workbook_path();
    auto shop = empty_shop();
    bulk_import::import_products_from_excel(file);
    for (auto _ : state) {
        const auto result = bulk_import::import_products_from_excel(file);
        if (result.updated != ROWS)
            state.SkipWithError("the import did not update every row");
    }
    close_db_connection();
}
BENCHMARK(BM_ImportProductsAgain)->Unit(benchmark::kMillisecond);

// Reading the workbook alone, for information.
static void BM_ReadWorkbook(benchmark::State &state)
{
    const QString &file = workbook_path();
    for (auto _ : state)
        benchmark::DoNotOptimize(xlsx::read_active_sheet(file).cell_count());
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond);

// openpyxl reading the same file: the process CPU time Python measures around the read, handed
// over as this measure's time (the benchmark process itself only waits).
static void BM_OpenpyxlRead(benchmark::State &state)
{
    static const QString script = uR"PY(
import sys, time, openpyxl
start = time.process_time()
wb = openpyxl.load_workbook(sys.argv[1])
cells = sum(1 for row in wb.active.iter_rows(values_only=True) for v in row if v is not None)
print(time.process_time() - start, cells)
)PY"_s;
    const QString &file = workbook_path();
    double total = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(u"/usr/bin/python3"_s, {u"-c"_s, script, file});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("openpyxl could not read the workbook");
            break;
        }
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
        const double seconds = out.value(0).toDouble();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // scripts/bench compares CPU times; this one was spent in the Python process.
    state.counters["measured_cpu_ms"] = total * 1e3 / double(state.iterations());
}
BENCHMARK(BM_OpenpyxlRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
