// Reads the JSON results of the benchmark programs (file names given as arguments) and prints
// one table: each measure with the program's time, its raw SQLite counterpart (or the twin it is
// compared with) from the same run, their ratio, the goal and whether it holds. Exits 0 either
// way; the table says what holds.
//
// The times are CPU times of the benchmark process: on a machine shared with other work the wall
// time also counts the time spent waiting for a core, which says nothing about the program.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace
{
struct Timing {
    double cpu_ms = 0;
};

double to_ms(double value, const QString &unit)
{
    if (unit == u"ns"_s)
        return value / 1e6;
    if (unit == u"us"_s)
        return value / 1e3;
    if (unit == u"s"_s)
        return value * 1e3;
    return value;
}

struct Row {
    const char *measure;
    const char *program;
    const char *raw;
    double goal; // the ratio must be at most this; 0: shown for information
};

const Row ROWS[] = {
    {"search keystroke, all products: grid vs raw LIKE query", "BM_SearchKeystroke/0",
     "BM_SearchLikeSql/0", 0.5},
    {"search keystroke, one letter: grid vs raw LIKE query", "BM_SearchKeystroke/1",
     "BM_SearchLikeSql/1", 0.5},
    {"search keystroke, narrow: grid vs raw LIKE query", "BM_SearchKeystroke/2",
     "BM_SearchLikeSql/2", 0.5},
    {"scan into cart: 40 lines vs 1 line (1M sales)", "BM_Scan/40/1", "BM_Scan/1/1", 1.2},
    {"scan into cart: 1M sales vs 0 sales", "BM_Scan/1/1", "BM_Scan/1/0", 1.2},
    {"paid-field keystroke: 1M sales vs 0 sales", "BM_PaidKeystroke/1", "BM_PaidKeystroke/0",
     1.2},
    {"checkout write, 20 lines: program vs bare transaction (CPU)", "BM_CheckoutWrite",
     "BM_CheckoutWriteSql", 1.3},
    {"inventory products tab load vs raw SELECT", "BM_LoadProducts", "BM_ProductsQuerySql", 1.5},
    {"sale screen opening: 5,000 customers vs none", "BM_OpenSaleScreen/5000/min_time:3.000",
     "BM_OpenSaleScreen/0/min_time:3.000", 1.2},
    {"one sale's lines: indexed vs full scan", "BM_LookupIndexed/0", "BM_LookupFullScan/0",
     0.05},
    {"one day's sales: indexed vs full scan", "BM_LookupIndexed/1", "BM_LookupFullScan/1", 0.05},
    {"one product's ledger: indexed vs full scan", "BM_LookupIndexed/2", "BM_LookupFullScan/2",
     0.05},
    {"fmt_money vs the currency query it no longer runs", "BM_FmtMoney", "BM_CurrencyQuerySql",
     0},
    {"Profit & Loss, 30 days of 1M-sale year: program vs grouping query", "BM_ProfitLoss/30",
     "BM_ProfitLossRaw/30", 1.0},
    {"Profit & Loss, the whole year: program vs grouping query", "BM_ProfitLoss/365",
     "BM_ProfitLossRaw/365", 1.0},
    {"Sales Report tab, 30 days: rows shown vs raw query", "BM_SalesReportTab/30",
     "BM_DailySalesRaw/30", 0},
    {"Sales Report tab, the whole year: rows shown vs raw query", "BM_SalesReportTab/365",
     "BM_DailySalesRaw/365", 0},
    {"returns search: program vs raw query", "BM_ReturnsSearch", "BM_ReturnsSearchRaw", 0},
    {"XLSX export, 100,000 rows: program vs bare libxlsxwriter", "BM_ExportXlsx/100000",
     "BM_RawXlsxWriter/100000", 0},
    {"import 10,000 product rows (db writes included) vs openpyxl only reading them",
     "BM_ImportProducts", "BM_OpenpyxlRead/iterations:3/manual_time", 1.0},
    {"import 100,000 product rows vs bare XML reading and INSERTs", "BM_ImportProducts100k/"
     "iterations:1", "BM_ImportProducts100kBare/iterations:1", 2.0},
    {"refuse a wrong header before 8M cells vs bare read of row 1", "BM_RefuseWrongHeader",
     "BM_RefuseWrongHeaderBare", 5.0},
    {"read a 125 MB sheet row by row vs bare XML reading", "BM_VisitWholeSheet/iterations:1",
     "BM_VisitWholeSheetBare/iterations:1", 2.0},
    {"sticker products table load vs raw SELECT", "BM_LoadStickerProducts", "BM_StickerQuerySql",
     2.0},
    {"sticker screen open, show and close vs raw SELECT", "BM_OpenStickerScreen",
     "BM_StickerQuerySql", 3.0},
    {"sticker PDF, 500 labels of 500 products vs outlines only", "BM_StickerPdf500/500",
     "BM_StickerPdf500NoBarcodes", 0},
    {"sticker PDF, 500 labels: 50 products x 10 vs 500 products", "BM_StickerPdf500/50",
     "BM_StickerPdf500/500", 1.0},
};

QString fmt_ms(double ms)
{
    if (ms >= 100)
        return QString::number(ms, 'f', 0) + u" ms"_s;
    if (ms >= 1)
        return QString::number(ms, 'f', 2) + u" ms"_s;
    if (ms >= 0.001)
        return QString::number(ms * 1e3, 'f', 1) + u" µs"_s;
    return QString::number(ms * 1e6, 'f', 0) + u" ns"_s;
}

QString pad(const QString &text, int width)
{
    return text.leftJustified(width);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QMap<QString, Timing> timings;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            continue;
        }
        const QJsonArray runs = QJsonDocument::fromJson(f.readAll())[u"benchmarks"_s].toArray();
        // With repetitions, a measure's fastest run stands for it: the work is the same each
        // time, and the slower runs measure what else the machine was doing.
        for (const QJsonValue &v : runs) {
            const QJsonObject b = v.toObject();
            if (b[u"run_type"_s].toString() == u"aggregate"_s)
                continue;
            const QString name = b[u"run_name"_s].toString();
            const QString unit = b[u"time_unit"_s].toString();
            // A measure whose work ran in another process (openpyxl) reports that CPU time.
            const double cpu_ms = b.contains(u"measured_cpu_ms"_s)
                                      ? b[u"measured_cpu_ms"_s].toDouble()
                                      : to_ms(b[u"cpu_time"_s].toDouble(), unit);
            if (!timings.contains(name) || cpu_ms < timings[name].cpu_ms)
                timings[name] = {cpu_ms};
        }
    }

    // The measure column is as wide as its longest name, so every row lines up.
    int measure_width = 20;
    for (const Row &r : ROWS)
        measure_width = std::max(measure_width, int(QString::fromUtf8(r.measure).size()) + 1);
    const int w[] = {measure_width, 10, 10, 9, 8, 7};
    const QString head[] = {u"measure (CPU time)"_s, u"program"_s, u"raw"_s,
                            u"ratio"_s,   u"goal"_s,    u"holds"_s};
    QString line;
    for (int c = 0; c < 6; ++c)
        line += pad(head[c], w[c]) + u" "_s;
    std::printf("%s\n%s\n", qPrintable(line.trimmed()), qPrintable(QString(line.size() - 1, u'-')));
    int failed = 0;
    for (const Row &r : ROWS) {
        const QString program = QString::fromLatin1(r.program);
        const QString raw = QString::fromLatin1(r.raw);
        QString cells[6] = {QString::fromUtf8(r.measure)};
        if (!timings.contains(program) || !timings.contains(raw)) {
            cells[1] = cells[2] = cells[3] = u"—"_s;
            cells[4] = r.goal > 0 ? u"≤ %1×"_s.arg(r.goal) : u"—"_s;
            cells[5] = u"not run"_s;
            ++failed;
        } else {
            const Timing p = timings[program];
            const Timing q = timings[raw];
            const double a = p.cpu_ms;
            const double b = q.cpu_ms;
            const double ratio = b > 0 ? a / b : 0;
            cells[1] = fmt_ms(a);
            cells[2] = fmt_ms(b);
            cells[3] = QString::number(ratio, 'f', ratio < 0.1 ? 4 : 2) + u"×"_s;
            if (r.goal > 0) {
                cells[4] = u"≤ %1×"_s.arg(r.goal);
                const bool holds = ratio <= r.goal;
                cells[5] = holds ? u"yes"_s : u"NO"_s;
                failed += holds ? 0 : 1;
            } else {
                cells[4] = u"—"_s;
                cells[5] = u"info"_s;
            }
        }
        line.clear();
        for (int c = 0; c < 6; ++c)
            line += pad(cells[c], w[c]) + u" "_s;
        std::printf("%s\n", qPrintable(line.trimmed()));
    }
    std::printf("\n%s\n", failed ? qPrintable(u"%1 goal(s) not held."_s.arg(failed))
                                 : "Every goal holds.");
    return 0;
}
