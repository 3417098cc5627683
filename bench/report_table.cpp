// Reads the JSON results of the benchmark programs (file names given as arguments) and prints
// one table: for each measure the program's time, its limit (the same work done the fastest
// known way, measured in the same run), their ratio, the goal and whether it holds. A measure
// missing from the results is listed as not run, which does not hold. Exits 0 either way; the
// table says what holds.
//
// Four kinds of row:
// - ratio: program / limit ≤ goal;
// - absolute: the program's time ≤ goal (one frame, 16 ms, for a keystroke); the limit and ratio
//   are shown beside it;
// - growth: the program's time on shops of growing size, as the cost ratio per tenfold growth
//   (t_large / t_small)^(1 / log10(n_large / n_small)), worst step ≤ goal: 1.25× is flat, 10×
//   is linear;
// - memory: a counter the program reports (the peak memory growth of an export, in MB) ≤ goal.
//
// Times are CPU times of the process doing the work (a child process's where it ran in one; with
// the shop on a server, the program's plus its server process's):
// on a machine shared with other work the wall time also counts the waits for a core. With
// repetitions, a measure's fastest run stands for it: the work is the same each time, and the
// slower runs measure what else the machine was doing.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
struct Result {
    double cpu_ms = 0;
    bool stopped = false; // the work was stopped before its end: at least this
    QJsonObject run;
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

// A run's name without the options Google Benchmark appends ("/iterations:1", "/process_time").
QString base_name(QString name)
{
    static const QRegularExpression options(
        u"/(iterations:\\d+|repeats:\\d+|min_time:[\\d.]+s?|process_time|real_time|manual_time|"
        "threads:\\d+)"_s);
    return name.remove(options);
}

enum class Kind { Ratio, Absolute, Growth, Memory };

struct Row {
    Kind kind;
    QString measure;
    QString program; // growth: a pattern with %1 for the shop
    QString limit;   // memory: the counter's name
    double goal;
    QStringList shops = {}; // growth: the shops, smallest first
    QList<double> sizes = {};
};

const QString BIG = u"p100000-s1000000"_s;
const QStringList PRODUCT_SHOPS = {u"p10000-s1000000"_s, BIG, u"p300000-s1000000"_s};
const QList<double> PRODUCT_SIZES = {10000, 100000, 300000};
const QStringList SALES_SHOPS = {u"p100000-s100000"_s, BIG, u"p100000-s3000000"_s};
const QList<double> SALES_SIZES = {100000, 1000000, 3000000};

QString at(const char *name, const QString &shop = BIG)
{
    return QString::fromLatin1(name) + u"/"_s + shop;
}

std::vector<Row> rows()
{
    std::vector<Row> r;
    const auto ratio = [&](const QString &m, const QString &p, const QString &l, double g) {
        r.push_back({Kind::Ratio, m, p, l, g});
    };
    const auto absolute = [&](const QString &m, const QString &p, const QString &l, double g) {
        r.push_back({Kind::Absolute, m, p, l, g});
    };
    const auto growth_products = [&](const QString &m, const char *p, double g) {
        r.push_back({Kind::Growth, m, QString::fromLatin1(p) + u"/%1"_s, {}, g, PRODUCT_SHOPS,
                     PRODUCT_SIZES});
    };
    const auto growth_sales = [&](const QString &m, const char *p, double g) {
        r.push_back(
            {Kind::Growth, m, QString::fromLatin1(p) + u"/%1"_s, {}, g, SALES_SHOPS, SALES_SIZES});
    };

    // The register, as the cashier drives it (100,000 products, 1,000,000 sales).
    absolute(u"register: scan (13 keys + Enter) until painted, vs barcode look-up"_s,
             at("BM_Scan"), at("BM_ScanLimit"), 16);
    absolute(u"register: search keystroke until painted, vs LIKE over names"_s,
             at("BM_SearchKeystroke"), at("BM_SearchLimit"), 16);
    absolute(u"register: quantity change (F6) until painted, vs product by id"_s,
             at("BM_QuantityChange"), at("BM_QuantityLimit"), 16);
    absolute(u"register: paid-field keystroke until painted, vs settings row"_s,
             at("BM_PaidKeystroke"), at("BM_PaidLimit"), 16);
    ratio(
        u"register: F9 on 40 lines (write, receipt, preview, reset) vs bare write + file"_s,
        at("BM_Complete"), at("BM_CompleteLimit"), 1.3);
    absolute(u"register: sale screen opening after the first, vs its rows read bare"_s,
             at("BM_OpenSaleScreen"), at("BM_OpenSaleScreenLimit"), 100);
    absolute(u"register: Page Down in the product grid until painted, vs a page read bare"_s,
             at("BM_ScrollPage"), at("BM_ScrollLimit"), 16);
    growth_products(u"growth: scan, 10k / 100k / 300k products (flat)"_s, "BM_Scan", 1.25);
    growth_products(u"growth: search keystroke, 10k / 100k / 300k products (at most linear)"_s,
                    "BM_SearchKeystroke", 10);
    growth_products(u"growth: F9 on 40 lines, 10k / 100k / 300k products (flat)"_s, "BM_Complete",
                    1.25);

    // Start-up, the program to its login window against a minimal Qt window.
    for (const QString &shop : {BIG, u"p300000-s1000000"_s, u"p100000-s3000000"_s})
        ratio(u"start-up to the painted login window vs minimal Qt window (%1)"_s.arg(shop),
              at("BM_StartToLoginWindow", shop), at("BM_MinimalQtWindow", shop), 2);

    // Inventory.
    ratio(u"Inventory: entering the screen, products tab painted, vs its rows bare + a paint"_s,
          at("BM_OpenInventory"), at("BM_OpenInventoryLimit"), 1.2);
    ratio(u"Inventory: the first entry of a run (catalogue read whole) vs its rows bare + a paint"_s,
          at("BM_OpenInventoryFirst"), at("BM_OpenInventoryLimit"), 1.2);
    ratio(u"Inventory: products tab reloaded and painted vs its rows bare + a paint"_s,
          at("BM_ReloadProducts"), at("BM_ReloadProductsLimit"), 1.2);
    growth_products(u"growth: entering Inventory, 10k / 100k / 300k products (n log n sort)"_s,
                    "BM_OpenInventory", 12.5);

    // Reports: every tab over its default range, and over the whole year.
    const char *tabs[][2] = {{"SalesReport", "Sales Report"},
                             {"ProfitLoss", "Profit & Loss"},
                             {"InventoryValuation", "Inventory Valuation"},
                             {"TopProducts", "Top Products"},
                             {"SalesByCashier", "Sales by Cashier"},
                             {"SalesByCustomer", "Sales by Customer"},
                             {"SalesReturns", "Sales Returns"},
                             {"PurchaseReport", "Purchase Report"},
                             {"PurchaseReturns", "Purchase Returns"},
                             {"Shifts", "Shifts"}};
    // Every tab over its default range and over the whole year (but Inventory Valuation, which
    // has no range): its measure's name ("BM_TabShiftsYear") and its words ("Shifts tab, whole
    // year").
    const auto each_tab = [&](const auto &row) {
        for (const auto &[name, caption] : tabs)
            for (const char *range : {"Default", "Year"}) {
                const bool year = QString::fromLatin1(range) == u"Year"_s;
                if (QString::fromLatin1(name) == u"InventoryValuation"_s && year)
                    continue;
                row(u"BM_Tab%1%2"_s.arg(QString::fromLatin1(name), QString::fromLatin1(range)),
                    u"%1 tab, %2"_s.arg(QString::fromUtf8(caption),
                                        year ? u"whole year"_s : u"default range"_s));
            }
    };
    each_tab([&](const QString &program, const QString &words) {
        ratio(u"Reports: %1, run and painted vs its rows bare + a paint"_s.arg(words),
              program + u"/"_s + BIG, program + u"Limit/"_s + BIG, 1.5);
    });
    // The charts' cost: each charted tab over the whole year, with its chart vs its table alone.
    for (const char *name :
         {"SalesReport", "ProfitLoss", "TopProducts", "SalesByCashier", "SalesByCustomer"})
        ratio(u"Reports: %1 tab, whole year, with its chart vs its table alone"_s.arg(
                  QString::fromLatin1(name)),
              u"BM_Tab%1Year/"_s.arg(QString::fromLatin1(name)) + BIG,
              u"BM_Tab%1YearTableOnly/"_s.arg(QString::fromLatin1(name)) + BIG, 1.1);
    ratio(u"Reports: entering the screen and showing every tab vs their rows bare + paints"_s,
          at("BM_OpenReportsAllTabs"), at("BM_OpenReportsAllTabsLimit"), 1.5);
    ratio(u"Returns: invoice search (Enter) until painted vs its query bare + a paint"_s,
          at("BM_ReturnsSearch"), at("BM_ReturnsSearchLimit"), 1.5);
    growth_sales(u"growth: Sales Report tab, whole year, 100k / 1M / 3M sales (linear)"_s,
                 "BM_TabSalesReportYear", 10);
    growth_sales(u"growth: Profit & Loss tab, whole year, 100k / 1M / 3M sales (linear)"_s,
                 "BM_TabProfitLossYear", 10);

    // Several tills on one PostgreSQL server (local socket, commits flushed), beside the same
    // measure on pos.db in the same run.
    const QString SERVER = BIG + u"-server"_s;
    absolute(u"server: scan until painted (limit: the same on pos.db)"_s, at("BM_Scan", SERVER),
             at("BM_Scan"), 16);
    absolute(u"server: search keystroke until painted (limit: the same on pos.db)"_s,
             at("BM_SearchKeystroke", SERVER), at("BM_SearchKeystroke"), 16);
    absolute(u"server: quantity change (F6) until painted (limit: the same on pos.db)"_s,
             at("BM_QuantityChange", SERVER), at("BM_QuantityChange"), 16);
    absolute(u"server: paid-field keystroke until painted (limit: the same on pos.db)"_s,
             at("BM_PaidKeystroke", SERVER), at("BM_PaidKeystroke"), 16);
    ratio(u"server: F9 on 40 lines vs the same on pos.db"_s, at("BM_Complete", SERVER),
          at("BM_Complete"), 2);
    ratio(u"server: entering Inventory vs the same on pos.db"_s, at("BM_OpenInventory", SERVER),
          at("BM_OpenInventory"), 1.5);
    ratio(u"server: Inventory products tab reloaded vs the same on pos.db"_s,
          at("BM_ReloadProducts", SERVER), at("BM_ReloadProducts"), 1.5);
    each_tab([&](const QString &program, const QString &words) {
        ratio(u"server: %1, vs the same on pos.db"_s.arg(words), program + u"/"_s + SERVER,
              program + u"/"_s + BIG, 1.5);
    });

    // Exports of the Sales Report's last 182 days (about 500,000 rows), in child processes.
    ratio(u"export: Excel button, ~500k rows, vs libxlsxwriter alone (constant memory)"_s,
          u"BM_ExportXlsx"_s, u"BM_ExportXlsxLimit"_s, 1.3);
    ratio(u"export: PDF button, ~500k rows, vs bare QPainter on QPdfWriter"_s, u"BM_ExportPdf"_s,
          u"BM_ExportPdfLimit"_s, 1.5);
    r.push_back({Kind::Memory, u"export: PDF button, ~500k rows, peak memory growth"_s,
                 u"BM_ExportPdf"_s, u"peak_growth_MB"_s, 100});

    // Backup and import.
    ratio(u"backup of the big shop vs SQLite online backup + QuaZip deflate"_s,
          u"BM_CreateBackup"_s, u"BM_CreateBackupLimit"_s, 1.0);
    ratio(u"import 10,000 product rows (db writes included) vs openpyxl only reading them"_s,
          u"BM_ImportProducts"_s, u"BM_OpenpyxlRead"_s, 1.0);
    ratio(u"import the same 10,000 rows again (updates) vs openpyxl only reading them"_s,
          u"BM_ImportProductsAgain"_s, u"BM_OpenpyxlRead"_s, 1.0);
    ratio(u"read the 10,000-row workbook vs openpyxl reading it"_s, u"BM_ReadWorkbook"_s,
          u"BM_OpenpyxlRead"_s, 1.0);
    ratio(u"import 100,000 product rows vs bare XML reading and INSERTs"_s,
          u"BM_ImportProducts100k"_s, u"BM_ImportProducts100kBare"_s, 2.0);
    r.push_back({Kind::Memory, u"import 100,000 product rows: peak resident memory"_s,
                 u"BM_ImportProducts100k"_s, u"peak_rss_MB"_s, 200});
    ratio(u"refuse a wrong header before 8M cells vs bare read of row 1"_s,
          u"BM_RefuseWrongHeader"_s, u"BM_RefuseWrongHeaderBare"_s, 5.0);
    r.push_back({Kind::Memory, u"refuse a wrong header before 8M cells: peak memory growth"_s,
                 u"BM_RefuseWrongHeader"_s, u"peak_growth_MB"_s, 64});
    ratio(u"read a 125 MB sheet row by row vs bare XML reading"_s, u"BM_VisitWholeSheet"_s,
          u"BM_VisitWholeSheetBare"_s, 2.0);

    // Stickers and purchasing dialogs (100,000 products).
    ratio(u"Stickers: entering the screen until painted vs its rows bare + a paint"_s,
          u"BM_OpenStickerScreen"_s, u"BM_StickerScreenLimit"_s, 1.2);
    ratio(u"Stickers: table reloaded and painted vs its rows bare + a paint"_s,
          u"BM_LoadStickerProducts"_s, u"BM_StickerScreenLimit"_s, 1.2);
    absolute(u"Stickers: PDF of 500 labels of 500 products, vs outlines and texts only"_s,
             u"BM_StickerPdf500/500"_s, u"BM_StickerPdf500NoBarcodes"_s, 1000);
    ratio(u"Stickers: PDF of 500 labels, 50 products x 10 vs 500 products"_s,
          u"BM_StickerPdf500/50"_s, u"BM_StickerPdf500/500"_s, 1.0);
    ratio(
        u"purchasing: new-order line dialog opened again and painted vs its rows bare + a paint"_s,
        u"BM_OpenAddPOItemDialog"_s, u"BM_OpenAddPOItemDialogLimit"_s, 1.2);
    ratio(u"purchasing: new-order line dialog opened after a write vs its rows bare + a paint"_s,
          u"BM_OpenAddPOItemDialogAfterWrite"_s, u"BM_OpenAddPOItemDialogLimit"_s, 1.2);
    ratio(
        u"purchasing: purchase-return dialog opened again and painted vs its rows bare + a paint"_s,
        u"BM_OpenPurchaseReturnDialog"_s, u"BM_OpenPurchaseReturnDialogLimit"_s, 1.2);
    absolute(u"purchasing: keystroke in the product drop-down until painted, vs prefix query"_s,
             u"BM_ProductFilterKeystroke"_s, u"BM_ProductFilterLimit"_s, 16);

    // Look-ups and formatting on the big shop.
    ratio(u"one sale's lines: indexed vs full scan"_s, u"BM_LookupIndexed/0"_s,
          u"BM_LookupFullScan/0"_s, 0.05);
    ratio(u"one day's sales: indexed vs full scan"_s, u"BM_LookupIndexed/1"_s,
          u"BM_LookupFullScan/1"_s, 0.05);
    ratio(u"one product's ledger: indexed vs full scan"_s, u"BM_LookupIndexed/2"_s,
          u"BM_LookupFullScan/2"_s, 0.05);
    ratio(u"fmt_money vs the currency query it must not run"_s, u"BM_FmtMoney"_s,
          u"BM_CurrencyQuerySql"_s, 0.5);
    return r;
}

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

QString fmt_ratio(double ratio)
{
    return QString::number(ratio, 'f', ratio < 0.1 ? 4 : 2) + u"×"_s;
}

QString fmt_goal(const Row &row)
{
    switch (row.kind) {
    case Kind::Ratio:
        return u"≤ %1×"_s.arg(row.goal);
    case Kind::Absolute:
        return u"≤ %1 ms"_s.arg(row.goal);
    case Kind::Growth:
        return u"≤ %1×/10×"_s.arg(row.goal);
    case Kind::Memory:
        return u"≤ %1 MB"_s.arg(row.goal);
    }
    return {};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QMap<QString, Result> results;
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            continue;
        }
        QJsonParseError error{};
        // Google Benchmark writes NaN (and inf) for the spread of counters that do not vary,
        // which JSON does not allow.
        static const QRegularExpression not_numbers(u": -?(NaN|nan|inf|Infinity)"_s);
        const QByteArray text =
            QString::fromUtf8(f.readAll()).replace(not_numbers, u": null"_s).toUtf8();
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            std::fprintf(stderr, "%s: %s at %d\n", argv[i], qPrintable(error.errorString()),
                         error.offset);
        const QJsonArray runs = doc[u"benchmarks"_s].toArray();
        for (const QJsonValue &v : runs) {
            const QJsonObject b = v.toObject();
            if (b[u"run_type"_s].toString() == u"aggregate"_s || b[u"error_occurred"_s].toBool())
                continue;
            const QString name = base_name(b[u"run_name"_s].toString());
            // A measure whose work ran in another process reports that process's CPU time.
            // A measure on a server adds the CPU time of the server's process for its
            // connection: on pos.db the same queries run in the program's own.
            const double cpu_ms = (b.contains(u"measured_cpu_ms"_s)
                                       ? b[u"measured_cpu_ms"_s].toDouble()
                                       : to_ms(b[u"cpu_time"_s].toDouble(),
                                               b[u"time_unit"_s].toString())) +
                                  b[u"server_cpu_ms"_s].toDouble();
            if (!results.contains(name) || cpu_ms < results[name].cpu_ms)
                results[name] = {cpu_ms, b[u"stopped"_s].toDouble() > 0, b};
        }
    }

    const std::vector<Row> table = rows();
    int measure_width = 20;
    for (const Row &r : table)
        measure_width = std::max(measure_width, int(r.measure.size()) + 1);
    const int w[] = {measure_width, 11, 11, 10, 11, 7};
    const QString head[] = {u"measure (CPU time)"_s, u"program"_s, u"limit"_s,
                            u"ratio"_s,             u"goal"_s,    u"holds"_s};
    const auto print = [&](const QString (&cells)[6]) {
        QString line;
        for (int c = 0; c < 6; ++c)
            line += cells[c].leftJustified(w[c]) + u" "_s;
        std::printf("%s\n", qPrintable(line.trimmed()));
    };
    print(head);
    int width = 0;
    for (int c : w)
        width += c + 1;
    std::printf("%s\n", qPrintable(QString(width - 1, u'-')));

    int failed = 0;
    int held = 0;
    for (const Row &r : table) {
        QString cells[6] = {r.measure};
        cells[4] = fmt_goal(r);
        std::optional<bool> holds;
        QString detail;
        switch (r.kind) {
        case Kind::Ratio:
        case Kind::Absolute: {
            if (!results.contains(r.program) || !results.contains(r.limit))
                break;
            const Result &p = results[r.program];
            const Result &q = results[r.limit];
            const QString at_least = p.stopped ? u"≥ "_s : QString();
            cells[1] = at_least + fmt_ms(p.cpu_ms);
            cells[2] = fmt_ms(q.cpu_ms);
            const double ratio = q.cpu_ms > 0 ? p.cpu_ms / q.cpu_ms : 0;
            cells[3] = at_least + fmt_ratio(ratio);
            holds = !p.stopped && (r.kind == Kind::Ratio ? ratio <= r.goal : p.cpu_ms <= r.goal);
            break;
        }
        case Kind::Memory: {
            if (!results.contains(r.program) || !results[r.program].run.contains(r.limit))
                break;
            const Result &p = results[r.program];
            const double mb = p.run[r.limit].toDouble();
            cells[1] = (p.stopped ? u"≥ "_s : QString()) + QString::number(mb, 'f', 1) + u" MB"_s;
            cells[2] = u"—"_s;
            cells[3] = u"—"_s;
            holds = !p.stopped && mb <= r.goal;
            break;
        }
        case Kind::Growth: {
            QList<double> times;
            for (const QString &shop : r.shops) {
                const QString name = r.program.arg(shop);
                if (!results.contains(name))
                    break;
                times.append(results[name].cpu_ms);
            }
            if (times.size() != r.shops.size())
                break;
            double worst = 0;
            QStringList steps;
            for (qsizetype i = 1; i < times.size(); ++i) {
                const double per_tenfold =
                    std::pow(times[i] / times[i - 1], 1.0 / std::log10(r.sizes[i] / r.sizes[i - 1]));
                worst = std::max(worst, per_tenfold);
                steps << fmt_ratio(per_tenfold);
            }
            QStringList shown;
            for (double t : times)
                shown << fmt_ms(t);
            cells[1] = fmt_ms(times.last());
            cells[2] = fmt_ms(times.first());
            cells[3] = fmt_ratio(worst);
            holds = worst <= r.goal;
            detail = u"    at each size: %1; per tenfold, step by step: %2"_s.arg(
                shown.join(u" / "_s), steps.join(u", "_s));
            break;
        }
        }
        if (!holds) {
            cells[1] = cells[2] = cells[3] = u"—"_s;
            cells[5] = u"not run"_s;
            ++failed;
            QStringList missing;
            const QStringList wanted =
                r.kind == Kind::Growth ? QStringList() : QStringList{r.program, r.limit};
            for (const QString &name : wanted)
                if (!name.isEmpty() && !results.contains(name) && r.kind != Kind::Memory)
                    missing << name;
            for (const QString &shop : r.shops)
                if (!results.contains(r.program.arg(shop)))
                    missing << r.program.arg(shop);
            if (r.kind == Kind::Memory && !results.contains(r.program))
                missing << r.program;
            detail = u"    no result for: %1"_s.arg(missing.join(u", "_s));
        } else {
            cells[5] = *holds ? u"yes"_s : u"NO"_s;
            (*holds ? held : failed) += 1;
        }
        print(cells);
        if (!detail.isEmpty())
            std::printf("%s\n", qPrintable(detail));
    }
    std::printf("\n%d goal(s) hold, %d do not (or did not run).\n", held, failed);
    return 0;
}
