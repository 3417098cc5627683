// Crash test: starts the worker, kills it with SIGKILL at a random moment, starts the program's
// start-up steps, checks the database file and the folder as the next start leaves them, and
// does that again, KILLS times. It prints the kills,
// the sales and every violation, and fails on any violation.
//
// After every kill: the file passes PRAGMA integrity_check; every sale has its lines, its
// payments and one stock movement per line, and no line, payment or sale movement is without
// its sale; every held sale has its lines; every product's stock equals its ledger; every
// order's received quantities equal its receipts in the ledger; every restocked return and
// every return to a supplier has its stock movement; invoice numbers are unique; every write
// the worker reported as done is there; and after the next start no snapshot, half archive or
// note of a killed backup is left anywhere in the folder.
//
// "crash_test concurrent" instead runs two workers side by side to the end: no write may fail.
//
// "crash_test postgres" does both against the tests' PostgreSQL server (the file POS_TEST_POSTGRES
// names, in a schema of its own), as two tills sharing it would: the two workers side by side,
// then SERVER_KILLS kills of one of them mid-write. Each check reads the server's tables as a
// backup takes them (the worker's "export").

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <memory>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

constexpr int KILLS = 100;
constexpr int SERVER_KILLS = 30;

// The worker, and in the server's run where its tables are copied for each check.
QString worker_path;
bool on_server = false;
constexpr int MIN_RUN_MS = 40;
constexpr int MAX_RUN_MS = 300;

struct Reported {
    QSet<QString> sales;
    QSet<QString> held;    // labels held and not being taken back
    QSet<QString> resumed; // taken back: must be gone
};

std::vector<std::string> violations;

void violation(int kill, const std::string &what)
{
    violations.push_back("after kill " + std::to_string(kill) + ": " + what);
    std::printf("VIOLATION after kill %d: %s\n", kill, what.c_str());
    std::fflush(stdout);
}

int64_t count(SQLite::Database &db, const char *sql)
{
    SQLite::Statement st(db, sql);
    return st.executeStep() ? st.getColumn(0).getInt64() : -1;
}

// Each query counts the rows that break one rule.
const std::pair<const char *, const char *> COUNT_RULES[] = {
    {"sales without lines", "SELECT COUNT(*) FROM sales s WHERE NOT EXISTS "
                            "(SELECT 1 FROM sale_items i WHERE i.sale_id = s.id)"},
    {"sales without payments", "SELECT COUNT(*) FROM sales s WHERE NOT EXISTS "
                               "(SELECT 1 FROM payments p WHERE p.sale_id = s.id)"},
    {"sales without a grand total", "SELECT COUNT(*) FROM sales WHERE grand_total IS NULL"},
    {"sale lines without their sale",
     "SELECT COUNT(*) FROM sale_items WHERE sale_id NOT IN (SELECT id FROM sales)"},
    {"payments without their sale",
     "SELECT COUNT(*) FROM payments WHERE sale_id NOT IN (SELECT id FROM sales)"},
    {"sale stock movements without their sale",
     "SELECT COUNT(*) FROM inventory_ledger WHERE reason = 'sale' AND "
     "reference_id NOT IN (SELECT id FROM sales)"},
    {"sales whose stock movements do not match their lines",
     // Grouped once per side: a per-sale count over the ledger would scan it for every sale.
     "SELECT COUNT(*) FROM sales s "
     "LEFT JOIN (SELECT sale_id, COUNT(*) AS n FROM sale_items GROUP BY sale_id) i "
     "ON i.sale_id = s.id "
     "LEFT JOIN (SELECT reference_id, COUNT(*) AS n FROM inventory_ledger "
     "WHERE reason = 'sale' GROUP BY reference_id) l ON l.reference_id = s.id "
     "WHERE COALESCE(i.n, 0) <> COALESCE(l.n, 0)"},
    {"held sales without lines", "SELECT COUNT(*) FROM held_sales h WHERE NOT EXISTS "
                                 "(SELECT 1 FROM held_sale_items i WHERE i.held_sale_id = h.id)"},
    {"held lines without their held sale",
     "SELECT COUNT(*) FROM held_sale_items WHERE held_sale_id NOT IN (SELECT id FROM held_sales)"},
    {"duplicate invoice numbers",
     "SELECT COUNT(*) FROM (SELECT invoice_no FROM sales GROUP BY invoice_no HAVING COUNT(*) > 1)"},
    {"order lines whose received quantity differs from their receipts in the ledger",
     "SELECT COUNT(*) FROM (SELECT po.id, SUM(COALESCE(i.qty_received, 0)) AS got, "
     "(SELECT COALESCE(SUM(change_qty), 0) FROM inventory_ledger l "
     " WHERE l.reason = 'purchase' AND l.reference_id = po.id) AS booked "
     "FROM purchase_orders po JOIN purchase_order_items i ON i.po_id = po.id GROUP BY po.id) "
     "WHERE ABS(got - booked) > 1e-6"},
    {"restocked sales returns without their stock movement, or the reverse",
     "SELECT ABS((SELECT COUNT(*) FROM returns WHERE restocked = 1) - "
     "(SELECT COUNT(*) FROM inventory_ledger WHERE reason = 'return'))"},
    {"returns to suppliers without their stock movement, or the reverse",
     "SELECT ABS((SELECT COUNT(*) FROM purchase_returns) - "
     "(SELECT COUNT(*) FROM inventory_ledger WHERE reason = 'purchase_return'))"},
    {"products whose stock differs from their ledger",
     "SELECT COUNT(*) FROM products p WHERE ABS(COALESCE(p.stock_qty, 0) - "
     "(SELECT COALESCE(SUM(change_qty), 0) FROM inventory_ledger l WHERE l.product_id = p.id)) "
     "> 1e-6"},
};

// Checks the file as the program's next start finds it; returns the number of sales in it.
int64_t check(int kill, const QString &db_path, const Reported &reported)
{
    if (on_server) {
        QFile::remove(db_path);
        QProcess copy;
        copy.start(worker_path, {QFileInfo(db_path).absolutePath(), u"export"_s, db_path});
        if (!copy.waitForFinished(120000) || copy.exitCode() != 0) {
            violation(kill, "the server's tables could not be read: " +
                                copy.readAllStandardOutput().toStdString() +
                                copy.readAllStandardError().toStdString());
            return 0;
        }
    }
    try {
        // Read-write, as the program opens it: a hot journal is rolled back on first read.
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement integrity(db, "PRAGMA integrity_check");
        while (integrity.executeStep()) {
            const std::string line = integrity.getColumn(0).getString();
            if (line != "ok")
                violation(kill, "integrity_check: " + line);
        }
        for (const auto &[rule, sql] : COUNT_RULES)
            if (const int64_t n = count(db, sql); n != 0)
                violation(kill, std::to_string(n) + " " + rule);

        QSet<QString> invoices;
        SQLite::Statement sales(db, "SELECT invoice_no FROM sales");
        while (sales.executeStep())
            invoices.insert(QString::fromStdString(sales.getColumn(0).getString()));
        for (const QString &invoice : reported.sales)
            if (!invoices.contains(invoice))
                violation(kill, "reported sale " + invoice.toStdString() + " is missing");

        QSet<QString> held;
        SQLite::Statement held_rows(db, "SELECT label FROM held_sales");
        while (held_rows.executeStep())
            held.insert(QString::fromStdString(held_rows.getColumn(0).getString()));
        for (const QString &label : reported.held)
            if (!held.contains(label))
                violation(kill, "reported held sale " + label.toStdString() + " is missing");
        for (const QString &label : reported.resumed)
            if (held.contains(label))
                violation(kill, "resumed held sale " + label.toStdString() + " is still held");
        return qint64(invoices.size());
    } catch (const std::exception &e) {
        violation(kill, std::string("the file cannot be read: ") + e.what());
        return 0;
    }
}

// Takes the worker's reports of one run into the running record.
void take_reports(int kill, const QByteArray &out, Reported &reported, int64_t &writes)
{
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        ++writes;
        if (line.startsWith(u"SALE "_s)) {
            reported.sales.insert(line.mid(5));
        } else if (line.startsWith(u"HELD "_s)) {
            reported.held.insert(line.mid(5));
        } else if (line.startsWith(u"TAKING "_s)) {
            --writes; // announced, not yet done: the held sale may or may not be gone
            reported.held.remove(line.mid(7));
        } else if (line.startsWith(u"RESUMED "_s)) {
            reported.resumed.insert(line.mid(8));
        } else if (line.startsWith(u"ERROR"_s)) {
            --writes;
            violation(kill, "the worker reported: " + line.toStdString());
        }
    }
}

// Two workers write sales, returns, receipts and returns to suppliers into one file at the
// same time: every write must wait its turn rather than fail, and the file keeps every rule.
int concurrent(const QString &worker, const QString &folder, const QString &db_path)
{
    constexpr int WRITES = 150;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const unsigned seed : {11u, 22u}) {
        auto p = std::make_unique<QProcess>();
        p->start(worker, {folder, u"writes"_s, QString::number(seed), QString::number(WRITES)});
        workers.push_back(std::move(p));
    }
    Reported reported;
    int64_t writes = 0;
    QByteArrayList outputs;
    for (auto &p : workers) {
        if (!p->waitForFinished(240000) || p->exitStatus() != QProcess::NormalExit ||
            p->exitCode() != 0)
            violation(0, "a worker did not finish: " + p->readAllStandardError().toStdString());
        outputs << p->readAllStandardOutput();
        take_reports(0, outputs.back(), reported, writes);
    }
    // Either worker may take back the other's held sales, whichever output is read first.
    for (const QByteArray &out : outputs)
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("TAKING "))
                reported.held.remove(QString::fromUtf8(line.mid(7)));
    const int64_t sales = check(0, db_path, reported);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::printf("concurrent writers: 2 workers, writes reported %lld, sales %lld, "
                "violations %zu, %.1f s\n",
                static_cast<long long>(writes), static_cast<long long>(sales), violations.size(),
                seconds.count());
    return violations.empty() ? 0 : 1;
}

// Restores of two backups in turn, killed at random moments: after the next start the shop
// holds the one backup or the other, whole, and nothing of the restore is left in the folder.
int restores(const QString &worker, const QString &folder, const QString &db_path)
{
    constexpr int RESTORE_KILLS = 40;
    QProcess make;
    make.start(worker, {folder, u"two-backups"_s});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) {
        std::printf("restore crash test: backups failed: %s\n",
                    make.readAllStandardError().constData());
        return 1;
    }
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> run_ms(20, 400);
    int kills = 0;
    int restored = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int kill = 1; kill <= RESTORE_KILLS; ++kill) {
        QProcess p;
        p.start(worker, {folder, u"restores"_s});
        if (!p.waitForStarted(10000)) {
            violation(kill, "the worker did not start");
            break;
        }
        if (p.waitForFinished(run_ms(rng))) {
            violation(kill, "the worker ended by itself: " +
                                p.readAllStandardError().toStdString() +
                                p.readAllStandardOutput().toStdString());
            continue;
        }
        p.kill();
        p.waitForFinished(10000);
        ++kills;
        restored += int(p.readAllStandardOutput().count("RESTORED"));
        QProcess start;
        start.start(worker, {folder, u"start"_s});
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            violation(kill, "the next start failed: " + start.readAllStandardError().toStdString());
        try {
            SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE);
            if (db.execAndGet("PRAGMA integrity_check").getString() != "ok")
                violation(kill, "integrity_check failed");
            const int64_t a = count(db, "SELECT COUNT(*) FROM sales WHERE invoice_no = 'INV-A'");
            const int64_t b = count(db, "SELECT COUNT(*) FROM sales WHERE invoice_no = 'INV-B'");
            if (a != 1 || b > 1)
                violation(kill, "the data is neither backup A nor backup B");
        } catch (const std::exception &e) {
            violation(kill, std::string("the file cannot be read: ") + e.what());
        }
        for (const QString &name : {u"_restore_tmp"_s, u"_restore_old_images"_s})
            if (QFileInfo::exists(QDir(folder).filePath(name)))
                violation(kill, "left behind after the next start: " + name.toStdString());
        if (!QDir(folder).entryList({u"_backup_snapshot_*"_s, u"*.part"_s}, QDir::Files).isEmpty())
            violation(kill, "a snapshot or half archive was left behind");
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::printf("restore crash test: kills %d, restores finished %d, violations %zu, %.1f s\n",
                kills, restored, violations.size(), seconds.count());
    return violations.empty() && kills == RESTORE_KILLS ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString worker = QString::fromUtf8(CRASH_WORKER_PATH);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("crash test: no temporary folder\n");
        return 1;
    }
    worker_path = worker;
    QString db_path = QDir(folder.path()).filePath(u"pos.db"_s);
    // The run against a server: a schema of its own there, dropped at the end.
    on_server = argc > 1 && std::string(argv[1]) == "postgres";
    QString server;
    QString schema = u"crash_%1"_s.arg(QCoreApplication::applicationPid());
    const auto psql = [&](const QString &sql) {
        QProcess p;
        p.start(u"psql"_s, {u"-qAt"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-c"_s, sql, server});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    if (on_server) {
        QFile file(qEnvironmentVariable("POS_TEST_POSTGRES"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::printf("crash test: no test server (POS_TEST_POSTGRES)\n");
            return 1;
        }
        server = QString::fromUtf8(file.readAll()).trimmed();
        if (!psql(u"CREATE SCHEMA %1"_s.arg(schema))) {
            std::printf("crash test: the test server refused a schema\n");
            return 1;
        }
        qputenv("LARKSPAN_POS_DATABASE",
                (server + u" options='-c search_path=%1'"_s.arg(schema)).toUtf8());
        db_path = QDir(folder.path()).filePath(u"server_tables.db"_s);
    }
    const auto drop_schema = qScopeGuard([&] {
        if (on_server)
            psql(u"DROP SCHEMA %1 CASCADE"_s.arg(schema));
    });

    QProcess setup;
    setup.start(worker, {folder.path(), u"setup"_s});
    if (!setup.waitForFinished(60000) || setup.exitCode() != 0) {
        std::printf("crash test: set-up failed: %s\n", setup.readAllStandardError().constData());
        return 1;
    }
    if (argc > 1 && std::string(argv[1]) == "concurrent")
        return concurrent(worker, folder.path(), db_path);
    if (on_server && concurrent(worker, folder.path(), db_path) != 0)
        return 1;
    if (argc > 1 && std::string(argv[1]) == "restores")
        return restores(worker, folder.path(), db_path);

    const unsigned seed = std::random_device{}();
    const int kills_wanted = on_server ? SERVER_KILLS : KILLS;
    std::printf("crash test: seed %u, %d kills%s\n", seed, kills_wanted,
                on_server ? " of a till on the server" : "");
    std::fflush(stdout);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> run_ms(MIN_RUN_MS, MAX_RUN_MS);

    Reported reported;
    int64_t writes = 0;
    int64_t sales = 0;
    int kills = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int kill = 1; kill <= kills_wanted; ++kill) {
        QProcess p;
        p.start(worker, {folder.path(), u"run"_s, QString::number(rng())});
        if (!p.waitForStarted(10000)) {
            violation(kill, "the worker did not start");
            break;
        }
        if (p.waitForFinished(run_ms(rng))) {
            violation(kill,
                      "the worker ended by itself: " + p.readAllStandardError().toStdString() +
                          p.readAllStandardOutput().toStdString());
            continue;
        }
        p.kill(); // SIGKILL
        p.waitForFinished(10000);
        ++kills;
        take_reports(kill, p.readAllStandardOutput(), reported, writes);
        // The next start: it removes what a killed backup left; no copy of the data may stay
        // behind, in the application folder or beside the backups.
        QProcess start;
        start.start(worker, {folder.path(), u"start"_s});
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            violation(kill, "the next start failed: " + start.readAllStandardError().toStdString());
        QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString name = files.fileName();
            if (name.startsWith(u"_backup_snapshot_"_s) || name.endsWith(u".part"_s) ||
                name.endsWith(u".tmp.db"_s) || name.startsWith(u"_backup_in_progress_"_s))
                violation(kill, "left behind after the next start: " + path.toStdString());
        }
        sales = check(kill, db_path, reported);
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);

    std::printf("crash test: kills %d, sales %lld (%lld reported), writes reported %lld, "
                "violations %zu, %.1f s\n",
                kills, static_cast<long long>(sales), static_cast<long long>(reported.sales.size()),
                static_cast<long long>(writes), violations.size(), seconds.count());
    std::fflush(stdout);
    return violations.empty() && kills == kills_wanted ? 0 : 1;
}
