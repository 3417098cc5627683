// Exporting the Sales Report of the last 182 days of the big shop (about 500,000 rows) as the
// staff do it: "Export PDF" or "Export Excel" clicked on the shown tab, until the file is
// written. Beside each, its limit over the same cells (the tab's display texts): the pages drawn
// by a bare QPainter on a QPdfWriter loop (the same page size and orientation, one text per
// cell), and the workbook written by libxlsxwriter alone in constant-memory mode.
//
// Each export runs in a child process (this program again, with --export-child=KIND) that
// opens the shop and fills the tab first, then measures only the export: its CPU time, and its
// peak memory growth (the resident peak reset through /proc/self/clear_refs just before, read
// from VmHWM after). A child still running after EXPORT_TIMEOUT_S seconds is stopped; the row
// then shows at least the CPU it had used, marked as stopped.

#include "bench_support.h"

#include "services/files/xlsx_library.h"
#include "services/reports/reports.h"
#include "ui/reports/reports_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace
{
constexpr int DAYS = 182;
constexpr int EXPORT_TIMEOUT_S = 240;

double self_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A "VmHWM:" or "VmRSS:" line of a process's status, in MB.
double status_mb(const QString &pid, const char *key)
{
    QFile f(u"/proc/"_s + pid + u"/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void reset_peak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString cell(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data(Qt::DisplayRole).toString();
}

// The bare painter loop: a header row, then the rows, each cell's text in its column; a new
// page when the page is full, as many rows per page as the font's height allows.
void bare_pdf(const QString &path, const QAbstractItemModel &model)
{
    QPrinter reference(QPrinter::HighResolution);
    QPdfWriter writer(path);
    writer.setResolution(reference.resolution());
    QPageLayout layout = reference.pageLayout();
    if (model.columnCount() > 5)
        layout.setOrientation(QPageLayout::Landscape);
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    const int line = painter.fontMetrics().height() * 3 / 2;
    const int columns = model.columnCount();
    const int width = page.width() / std::max(columns, 1);
    int y = 0;
    const auto header = [&] {
        for (int c = 0; c < columns; ++c)
            painter.drawText(QRect(c * width, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                             model.headerData(c, Qt::Horizontal).toString());
        y += line;
    };
    header();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (y + line > page.height()) {
            writer.newPage();
            y = 0;
            header();
        }
        for (int c = 0; c < columns; ++c)
            painter.drawText(QRect(c * width, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                             cell(model, r, c));
        y += line;
    }
}

// libxlsxwriter alone, in constant-memory mode: the title (bold, 14) and summary, the bold
// header row, then every cell as a text.
void bare_xlsx(const QString &path, const QString &summary, const QAbstractItemModel &model)
{
    const XlsxLibrary &lib = xlsx_library();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = lib.workbook_new_opt(file.constData(), &options);
    lxw_worksheet *ws = lib.workbook_add_worksheet(wb, "Sales Report");
    lxw_format *title = lib.workbook_add_format(wb);
    lib.format_set_bold(title);
    lib.format_set_font_size(title, 14);
    lxw_format *bold = lib.workbook_add_format(wb);
    lib.format_set_bold(bold);
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c)
        lib.worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 20, nullptr);
    lib.worksheet_write_string(ws, 0, 0, "Sales Report", title);
    lib.worksheet_write_string(ws, 1, 0, summary.toUtf8().constData(), nullptr);
    for (int c = 0; c < columns; ++c)
        lib.worksheet_write_string(ws, 3, lxw_col_t(c),
                                   model.headerData(c, Qt::Horizontal).toString().toUtf8().constData(),
                                   bold);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            lib.worksheet_write_string(ws, lxw_row_t(4 + r), lxw_col_t(c),
                                       cell(model, r, c).toUtf8().constData(), nullptr);
    lib.workbook_close(wb);
}

// The child: the shop opened, the tab filled over the range, then one export measured.
int export_child(const QString &kind, const QString &path)
{
    open_shop(BIG_SHOP);
    ReportsWindow window(first_admin());
    window.resize(1280, 760);
    window.show();
    const auto tab = ReportsWindow::SALES_REPORT;
    window.to_field(tab)->setDate(QDate::currentDate());
    window.from_field(tab)->setDate(QDate::currentDate().addDays(-(DAYS - 1)));
    window.run_daily_sales();
    paint(&window);
    const QAbstractItemModel &model = *window.table(tab)->model();
    QPushButton *button = nullptr;
    const QString caption = kind == u"pdf"_s ? u"Export PDF"_s : u"Export Excel"_s;
    for (QPushButton *b : window.tabs()->widget(tab)->findChildren<QPushButton *>())
        if (b->text() == caption && b->isVisible())
            button = b;
    bench_prompter().save_file = path;
    const double rss_before = status_mb(u"self"_s, "VmRSS:");
    // Told first, so that a parent that has to stop the export still knows where it began.
    std::printf("before %f\n", rss_before);
    std::fflush(stdout);
    reset_peak();
    const double cpu_before = self_cpu_ms();
    if (kind == u"pdf"_s || kind == u"xlsx"_s) {
        if (!button) {
            std::fprintf(stderr, "no %s button on the tab\n", qPrintable(caption));
            return 2;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        paint(&window);
    } else if (kind == u"pdf_bare"_s) {
        bare_pdf(path, model);
    } else {
        bare_xlsx(path, window.summary(tab)->text(), model);
    }
    const double cpu = self_cpu_ms() - cpu_before;
    const double peak = status_mb(u"self"_s, "VmHWM:");
    if (bench_prompter().warnings || !QFile::exists(path)) {
        std::fprintf(stderr, "the export failed\n");
        return 3;
    }
    std::printf("%f %f %d %lld\n", cpu, peak - rss_before, model.rowCount(),
                static_cast<long long>(QFile(path).size()));
    std::fflush(stdout);
    return 0;
}

QString self_path;

void export_measure(benchmark::State &state, const QString &kind)
{
    open_shop(BIG_SHOP); // generated by now, before any child needs it
    QTemporaryDir dir;
    const QString path = dir.filePath(kind + (kind.startsWith(u"pdf"_s) ? u".pdf"_s : u".xlsx"_s));
    double cpu = 0, growth = 0, rows = 0, bytes = 0;
    bool stopped = false;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const double children_before = children_cpu_ms();
        child.start(self_path, {u"--export-child="_s + kind, path});
        if (!child.waitForFinished(EXPORT_TIMEOUT_S * 1000)) {
            // Still running: what it used so far (its setup included) and its peak growth so
            // far are lower bounds.
            const double peak = status_mb(QString::number(child.processId()), "VmHWM:");
            const QList<QByteArray> told = child.readAllStandardOutput().trimmed().split(' ');
            growth = told.size() == 2 && told[0] == "before" ? peak - told[1].toDouble() : peak;
            child.kill();
            child.waitForFinished(-1);
            cpu = children_cpu_ms() - children_before;
            stopped = true;
            state.SetIterationTime(cpu / 1e3);
            continue;
        }
        // The last line: CPU ms, peak growth MB, rows, bytes.
        const QList<QByteArray> out =
            child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (child.exitCode() != 0 || out.size() != 4) {
            state.SkipWithError("the export child failed");
            return;
        }
        cpu = out[0].toDouble();
        growth = out[1].toDouble();
        rows = out[2].toDouble();
        bytes = out[3].toDouble();
        state.SetIterationTime(cpu / 1e3);
    }
    state.counters["measured_cpu_ms"] = cpu;
    state.counters["peak_growth_MB"] = growth;
    state.counters["rows"] = rows;
    state.counters["bytes"] = bytes;
    state.counters["stopped"] = stopped ? 1 : 0;
}

void add(const char *name, const QString &kind)
{
    benchmark::RegisterBenchmark(name, [kind](benchmark::State &s) { export_measure(s, kind); })
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char **argv)
{
    self_path = QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strncmp(argv[i], "--export-child=", 15) == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            set_prompter(&bench_prompter());
            const int code = export_child(QString::fromLatin1(argv[i] + 15),
                                          QString::fromLocal8Bit(argv[i + 1]));
            set_prompter(nullptr);
            std::_Exit(code); // the measure is printed; tearing down a million rows is not it
        }
    return bench_main(argc, argv, [] {
        add("BM_ExportPdf", u"pdf"_s);
        add("BM_ExportPdfLimit", u"pdf_bare"_s);
        add("BM_ExportXlsx", u"xlsx"_s);
        add("BM_ExportXlsxLimit", u"xlsx_bare"_s);
    });
}
