// The spreadsheet import, each measure beside the fastest way to do the same work in the same
// run:
// - a products workbook of 10,000 rows imported into an empty shop, database writes included,
//   beside openpyxl merely reading the same file (load_workbook and every cell's value, timed by
//   Python's own process clock, interpreter start-up left out). Goal: the whole import is faster
//   than that read.
// - a products workbook of 100,000 rows imported, beside a bare import (QXmlStreamReader over
//   the same sheet, one prepared INSERT per row). Goal: peak memory under 200 MB.
// - a workbook of half a megabyte whose sheet has a wrong header row and then 8,000,000 numeric
//   cells (125 MB of XML) refused, beside a bare QXmlStreamReader reading its first row. Goal:
//   refused within 1 s and 64 MB more memory.
// - the same 8,000,000 cells read to the end by the reader, row by row, keeping nothing, beside
//   a bare QXmlStreamReader pass over the sheet: a legal sheet near the part limit is read with
//   memory that does not grow with it.
// Memory is the growth of the process's peak resident size during the work (peak_growth_MB),
// and that peak itself (peak_rss_MB).

#include "core/app_paths.h"
#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "services/catalogue/bulk_import.h"
#include "services/files/xlsx_library.h"
#include "services/files/xlsx_reader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Binds values to ?1, ?2, ... of a bare SQLite statement, in order.
void bind_bare(SQLite::Statement &st, int i, const QString &v) { st.bind(i, v.toStdString()); }
void bind_bare(SQLite::Statement &st, int i, bool v) { st.bind(i, v ? 1 : 0); }
template <class T> void bind_bare(SQLite::Statement &st, int i, const T &v) { st.bind(i, v); }
template <class... Args> void bind_all_bare(SQLite::Statement &st, const Args &...args)
{
    int i = 1;
    (bind_bare(st, i++, args), ...);
}


constexpr int ROWS = 10000;
constexpr int BIG_ROWS = 100000;
// The wrong-header sheet: 500,000 rows of 16 one-digit numbers.
constexpr int NUMBER_ROWS = 500000;
constexpr int NUMBERS_PER_ROW = 16;
// Its cells: the two headers and the numbers.
constexpr qint64 WRONG_HEADER_CELLS = 2 + qint64(NUMBER_ROWS) * NUMBERS_PER_ROW;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A products workbook of `rows` rows, written the way Excel writes one (shared strings): the
// template's twelve columns, 40 categories, 25 suppliers, 10 units, barcodes as text.
QString write_products_workbook(int rows)
{
    const QString file = scratch().filePath(u"products_%1.xlsx"_s.arg(rows));
    const XlsxLibrary &lib = xlsx_library();
    lxw_workbook *wb = lib.workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = lib.workbook_add_worksheet(wb, "Products");
    const QStringList &headers = bulk_import::PRODUCT_HEADERS();
    const auto text = [&](lxw_row_t r, lxw_col_t c, const QString &v) {
        lib.worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
    };
    for (qsizetype c = 0; c < headers.size(); ++c)
        text(0, static_cast<lxw_col_t>(c), headers[c]);
    for (int i = 1; i <= rows; ++i) {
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
}

const QString &workbook_path()
{
    static const QString path = write_products_workbook(ROWS);
    return path;
}

const QString &big_workbook_path()
{
    static const QString path = write_products_workbook(BIG_ROWS);
    return path;
}

// The wrong-header workbook: a one-cell workbook written by libxlsxwriter, copied entry by entry
// with its sheet replaced by one streamed into the archive, so that the 125 MB of XML never sit
// in memory.
const QString &wrong_header_workbook_path()
{
    static const QString path = [] {
        const QString small = scratch().filePath(u"one_cell.xlsx"_s);
        const XlsxLibrary &lib = xlsx_library();
        lxw_workbook *wb = lib.workbook_new(QFile::encodeName(small).constData());
        lib.worksheet_write_number(lib.workbook_add_worksheet(wb, "Numbers"), 0, 0, 1, nullptr);
        if (lib.workbook_close(wb) != LXW_NO_ERROR)
            throw std::runtime_error("the benchmark workbook could not be written");

        const QString file = scratch().filePath(u"wrong_header_8m.xlsx"_s);
        QuaZip in(small);
        QuaZip out(file);
        if (!in.open(QuaZip::mdUnzip) || !out.open(QuaZip::mdCreate))
            throw std::runtime_error("the wrong-header workbook could not be assembled");
        for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
            const QString name = in.getCurrentFileName();
            QuaZipFile source(&in);
            QuaZipFile target(&out);
            source.open(QIODevice::ReadOnly);
            target.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
            if (name != u"xl/worksheets/sheet1.xml"_s) {
                target.write(source.readAll());
                continue;
            }
            target.write("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                         "2006/main\"><sheetData><row r=\"1\">"
                         "<c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c>"
                         "<c r=\"B1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>");
            QByteArray rows;
            for (int r = 2; r < NUMBER_ROWS + 2; ++r) {
                rows += "<row r=\"" + QByteArray::number(r) + "\">";
                for (int c = 0; c < NUMBERS_PER_ROW; ++c)
                    rows += "<c><v>" + QByteArray::number((r + c) % 10) + "</v></c>";
                rows += "</row>";
                if (rows.size() > (1 << 20)) {
                    target.write(rows);
                    rows.clear();
                }
            }
            target.write(rows + "</sheetData></worksheet>");
        }
        out.close();
        if (out.getZipError() != UNZ_OK)
            throw std::runtime_error("the wrong-header workbook could not be written");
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

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 status_kb(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak resident memory of the work that follows it, and its wall time: freed heap is handed
// back to the system and the kernel's high-water mark reset to the present size, so that the
// peak read afterwards is this work's, not a file generator's.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile reset(u"/proc/self/clear_refs"_s);
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            throw std::runtime_error("the peak resident size cannot be reset");
        reset.close();
        start_kb_ = status_kb("VmRSS");
        clock_.start();
    }
    double growth_mb() const { return double(status_kb("VmHWM") - start_kb_) / 1024; }
    static double peak_mb() { return double(status_kb("VmHWM")) / 1024; }
    double seconds() const { return double(clock_.nsecsElapsed()) / 1e9; }

private:
    qint64 start_kb_ = 0;
    QElapsedTimer clock_;
};

// Keeps the largest peaks and the longest time over a measure's iterations, and marks the
// measure failed when they break its goal.
struct PeakCounters {
    double growth = 0;
    double peak = 0;
    double seconds = 0;
    void add(const PeakMemory &m)
    {
        seconds = std::max(seconds, m.seconds());
        growth = std::max(growth, m.growth_mb());
        peak = std::max(peak, PeakMemory::peak_mb());
    }
    void report(benchmark::State &state) const
    {
        state.counters["peak_growth_MB"] = growth;
        state.counters["peak_rss_MB"] = peak;
    }
    void report(benchmark::State &state, double max_seconds, double max_mb, bool growth_only)
    {
        report(state);
        if (seconds > max_seconds || (growth_only ? growth : peak) > max_mb)
            state.SkipWithError("the goal does not hold");
    }
};

enum class Shop { Kept, FreshEach };

// Runs `work` once per iteration, measuring its peak memory and time; with Shop::FreshEach, in
// an empty shop made for it outside the timing.
template <class Work>
PeakCounters measure(benchmark::State &state, Shop shop, Work &&work)
{
    PeakCounters peaks;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = shop == Shop::FreshEach ? empty_shop() : nullptr;
        const PeakMemory memory;
        state.ResumeTiming();
        work();
        state.PauseTiming();
        peaks.add(memory);
        if (fresh) {
            close_db_connection();
            fresh.reset();
        }
        state.ResumeTiming();
    }
    return peaks;
}

// One part of a package opened for a bare QXmlStreamReader.
struct BarePart {
    BarePart(const QString &file, const QString &name) : zip(file), part(&zip)
    {
        if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name) ||
            !part.open(QIODevice::ReadOnly))
            throw std::runtime_error("the benchmark workbook cannot be opened");
        xml.setDevice(&part);
    }
    QuaZip zip;
    QuaZipFile part;
    QXmlStreamReader xml;
};

// The column of a reference ("C12" -> 3).
int column_of(QStringView ref)
{
    int column = 0;
    for (const QChar ch : ref) {
        if (ch < u'A' || ch > u'Z')
            break;
        column = column * 26 + (ch.unicode() - u'A' + 1);
    }
    return column;
}

// Names of categories, suppliers or units to their ids, created when missing.
class BareNames {
public:
    BareNames(SQLite::Database &db, const char *table)
        : db_(db), insert_(db, "INSERT INTO " + std::string(table) + " (name) VALUES (?)")
    {
    }
    int64_t id(const QString &name)
    {
        if (const auto it = ids_.constFind(name); it != ids_.constEnd())
            return *it;
        insert_.reset();
        bind_all_bare(insert_, name);
        insert_.exec();
        return ids_[name] = db_.getLastInsertRowid();
    }

private:
    SQLite::Database &db_;
    SQLite::Statement insert_;
    QHash<QString, int64_t> ids_;
};

// The fastest way to the rows the import writes: the shared strings and the sheet read by a
// bare QXmlStreamReader straight from the archive, names looked up in hashes, one prepared
// INSERT per product, one transaction. No checks, no row savepoints, no matching of existing
// SKUs. Returns the products created.
int bare_import(const QString &file)
{
    std::vector<QString> strings;
    {
        BarePart sst(file, u"xl/sharedStrings.xml"_s);
        while (!sst.xml.atEnd())
            if (sst.xml.readNext() == QXmlStreamReader::StartElement && sst.xml.name() == u"t")
                strings.push_back(sst.xml.readElementText());
    }
    auto &db = db_connection();
    db.exec("BEGIN");
    BareNames categories(db, "categories"), suppliers(db, "suppliers"), units(db, "units");
    SQLite::Statement product(
        db, "INSERT INTO products (sku, barcode, name, category_id, preferred_supplier_id, "
            "unit_id, cost_price, sale_price, tax_rate, discount_percent, reorder_level, "
            "is_active, stock_qty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0)");
    BarePart sheet(file, u"xl/worksheets/sheet1.xml"_s);
    std::array<QString, 12> values;
    int created = 0;
    bool header = true;
    while (!sheet.xml.atEnd()) {
        const auto token = sheet.xml.readNext();
        if (token == QXmlStreamReader::StartElement && sheet.xml.name() == u"c") {
            const int column = column_of(sheet.xml.attributes().value(QLatin1StringView("r")));
            const bool shared = sheet.xml.attributes().value(QLatin1StringView("t")) == u"s";
            sheet.xml.readNextStartElement(); // <v>
            const QString v = sheet.xml.readElementText();
            if (column >= 1 && column <= 12)
                values[column - 1] = shared ? strings[v.toUInt()] : v;
        } else if (token == QXmlStreamReader::EndElement && sheet.xml.name() == u"row") {
            if (!header) {
                product.reset();
                bind_all_bare(product, values[0], values[1], values[2],
                                categories.id(values[3]), suppliers.id(values[4]),
                                units.id(values[5]), values[6].toDouble(), values[7].toDouble(),
                                values[8].toDouble(), values[9].toDouble(),
                                values[10].toDouble(), values[11] == u"Yes"_s);
                product.exec();
                ++created;
            }
            header = false;
        }
    }
    db.exec("COMMIT");
    return created;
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

// The 8,000,000-cell workbook with a wrong header row, imported: refused with the header
// message as soon as row 1 is read.
static void BM_RefuseWrongHeader(benchmark::State &state)
{
    const QString &file = wrong_header_workbook_path();
    auto shop = empty_shop();
    measure(state, Shop::Kept, [&] {
        try {
            bulk_import::import_products_from_excel(file);
            state.SkipWithError("the wrong header row was accepted");
        } catch (const bulk_import::ImportError &e) {
            if (!QByteArray(e.what()).startsWith("Missing required column(s)"))
                state.SkipWithError(e.what());
        }
    }).report(state, 1.0, 64, true); // refused within 1 s and 64 MB more
    close_db_connection();
}
BENCHMARK(BM_RefuseWrongHeader)->Unit(benchmark::kMillisecond);

// The fastest way to the same refusal: the sheet's part, known by name, read by a bare
// QXmlStreamReader to the end of its first row, its texts compared with the headers.
static void BM_RefuseWrongHeaderBare(benchmark::State &state)
{
    const QString &file = wrong_header_workbook_path();
    measure(state, Shop::Kept, [&] {
        BarePart sheet(file, u"xl/worksheets/sheet1.xml"_s);
        QStringList headers;
        while (!sheet.xml.atEnd()) {
            sheet.xml.readNext();
            if (sheet.xml.isStartElement() && sheet.xml.name() == u"t")
                headers << sheet.xml.readElementText().trimmed().toLower();
            else if (sheet.xml.isEndElement() && sheet.xml.name() == u"row")
                break;
        }
        if (headers.contains(u"sku"_s))
            state.SkipWithError("the wrong header row was accepted");
    }).report(state);
}
BENCHMARK(BM_RefuseWrongHeaderBare)->Unit(benchmark::kMillisecond);

// Measures one way through the whole wrong-header sheet: `count` returns the values it read.
template <class Count>
void measure_whole_sheet(benchmark::State &state, Count &&count)
{
    const QString &file = wrong_header_workbook_path();
    measure(state, Shop::Kept, [&] {
        if (count(file) != WRONG_HEADER_CELLS)
            state.SkipWithError("not every value was read");
    }).report(state);
}

// The whole 125 MB sheet read row by row by the reader, every cell decoded and dropped.
static void BM_VisitWholeSheet(benchmark::State &state)
{
    struct Count final : xlsx::RowVisitor {
        bool visit(const xlsx::Row &row) override
        {
            cells += qint64(row.cells.size());
            return true;
        }
        qint64 cells = 0;
    };
    measure_whole_sheet(state, [](const QString &file) {
        Count count;
        xlsx::visit_active_sheet(file, count);
        return count.cells;
    });
}
BENCHMARK(BM_VisitWholeSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fastest way through the same sheet: a bare QXmlStreamReader over the part, every value's
// text read.
static void BM_VisitWholeSheetBare(benchmark::State &state)
{
    measure_whole_sheet(state, [](const QString &file) {
        BarePart sheet(file, u"xl/worksheets/sheet1.xml"_s);
        qint64 values = 0;
        while (!sheet.xml.atEnd())
            if (sheet.xml.readNext() == QXmlStreamReader::StartElement &&
                (sheet.xml.name() == u"v" || sheet.xml.name() == u"t"))
                values += sheet.xml.readElementText().isEmpty() ? 0 : 1;
        return values;
    });
}
BENCHMARK(BM_VisitWholeSheetBare)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 100,000-row products workbook imported into an empty shop.
static void BM_ImportProducts100k(benchmark::State &state)
{
    const QString &file = big_workbook_path();
    measure(state, Shop::FreshEach, [&] {
        const auto result = bulk_import::import_products_from_excel(file);
        if (result.created != BIG_ROWS || !result.errors.isEmpty())
            state.SkipWithError("the import did not create every row");
    }).report(state, 600, 200, false); // the whole process under 200 MB at its peak
}
BENCHMARK(BM_ImportProducts100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows written the fastest way (bare_import).
static void BM_ImportProducts100kBare(benchmark::State &state)
{
    const QString &file = big_workbook_path();
    measure(state, Shop::FreshEach, [&] {
        if (bare_import(file) != BIG_ROWS)
            state.SkipWithError("the bare import did not create every row");
    }).report(state);
}
BENCHMARK(BM_ImportProducts100kBare)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
