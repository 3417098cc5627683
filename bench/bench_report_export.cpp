#include "services/reports/report_export.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "services/files/xlsx_library.h"

using namespace Qt::StringLiterals;

// Exporting a report table of 10,000 and 100,000 rows (6 columns, as the Sales Report) to PDF
// and XLSX, beside the same cells written straight through libxlsxwriter and the HTML alone.

namespace
{
report_export::TableData make_table(int rows)
{
    report_export::TableData t;
    t.headers = {u"Invoice"_s, u"Cashier"_s, u"Date/Time"_s, u"Subtotal"_s, u"Tax"_s, u"Total"_s};
    t.rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        t.rows.push_back({u"INV-2026%1"_s.arg(r, 10, 10, QChar(u'0')), u"Cashier %1"_s.arg(r % 7),
                          u"2026-03-01 10:%1"_s.arg(r % 60, 2, 10, QChar(u'0')),
                          u"Rs. 1,%1.00"_s.arg(r % 1000, 3, 10, QChar(u'0')), u"Rs. 9.00"_s,
                          u"Rs. 189.00"_s});
    return t;
}

const report_export::TableData &table(int rows)
{
    static const report_export::TableData small = make_table(10000);
    static const report_export::TableData large = make_table(100000);
    return rows == 10000 ? small : large;
}

QTemporaryDir &out_dir()
{
    static QTemporaryDir dir;
    return dir;
}
} // namespace

static void BM_ExportPdf(benchmark::State &state)
{
    const auto &t = table(static_cast<int>(state.range(0)));
    const QString path = out_dir().filePath(u"bench.pdf"_s);
    for (auto _ : state)
        report_export::write_pdf(path, u"Sales Report"_s, u"Sales: many"_s, t);
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_ExportPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ExportXlsx(benchmark::State &state)
{
    const auto &t = table(static_cast<int>(state.range(0)));
    const QString path = out_dir().filePath(u"bench.xlsx"_s);
    for (auto _ : state)
        report_export::write_xlsx(path, u"Sales Report"_s, u"Sales: many"_s, t);
}
BENCHMARK(BM_ExportXlsx)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same cells written straight through libxlsxwriter, without formats or widths.
static void BM_RawXlsxWriter(benchmark::State &state)
{
    const auto &t = table(static_cast<int>(state.range(0)));
    const QByteArray path = QFile::encodeName(out_dir().filePath(u"raw.xlsx"_s));
    for (auto _ : state) {
        lxw_workbook *wb = xlsx_library().workbook_new(path.constData());
        lxw_worksheet *ws = xlsx_library().workbook_add_worksheet(wb, "Sales Report");
        lxw_row_t row = 0;
        for (const auto &cells : t.rows) {
            for (qsizetype c = 0; c < cells.size(); ++c)
                xlsx_library().worksheet_write_string(ws, row, static_cast<lxw_col_t>(c),
                                       cells[c].toUtf8().constData(), nullptr);
            ++row;
        }
        xlsx_library().workbook_close(wb);
    }
}
BENCHMARK(BM_RawXlsxWriter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // QTextDocument lays out with the application's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
