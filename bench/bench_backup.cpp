// Backing up a shop of 100,000 products and 1,000,000 sales (each with one item, one payment
// and one ledger row): create_backup beside its raw counterpart, the sqlite3 shell's .backup
// followed by zip of the same file, measured in the same run.

#include "data_generator.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/session.h"
#include "services/admin/backup_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int SALES = 1000000;

// The shared catalogue with a million sales added once per run.
QString shop()
{
    static const QString dir = [] {
        const QString d = shared_catalogue({.products = 100000});
        auto s = get_session();
        s.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(SALES) +
               ") INSERT INTO sales (invoice_no, cashier_id, subtotal, tax_total, "
               "discount_total, grand_total, payment_status, customer_name, created_at) "
               "SELECT printf('INV-%014d', i), 1, i % 500 + 0.5, 0, 0, i % 500 + 0.5, 'paid', "
               "'Walk-in Customer', datetime('2024-01-01', '+' || (i / 300) || ' minutes') "
               "FROM n");
        s.exec("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, tax_amount, "
               "line_total) SELECT id, id % 100000 + 1, 1, grand_total, 0, grand_total "
               "FROM sales");
        s.exec("INSERT INTO payments (sale_id, method, amount) "
               "SELECT id, 'cash', grand_total FROM sales");
        s.exec("INSERT INTO inventory_ledger (product_id, change_qty, reason, reference_id, "
               "created_at) SELECT id % 100000 + 1, -1, 'sale', id, created_at FROM sales");
        s.commit();
        return d;
    }();
    return dir;
}

QString out_dir()
{
    static QTemporaryDir dir;
    return dir.path();
}

void run(const QString &program, const QStringList &args, benchmark::State &state)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        state.SkipWithError((program + u" failed: "_s + QString::fromUtf8(p.readAllStandardError()))
                                .toStdString()
                                .c_str());
}

} // namespace

static void BM_CreateBackup(benchmark::State &state)
{
    shop();
    const QString zip = QDir(out_dir()).filePath(u"program.zip"_s);
    for (auto _ : state)
        create_backup(zip);
    state.counters["db_MB"] = double(QFileInfo(DB_PATH()).size()) / 1e6;
    state.counters["zip_MB"] = double(QFileInfo(zip).size()) / 1e6;
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The raw counterpart: the shell's online backup into a snapshot, then zip's default Deflate.
static void BM_SqliteBackupThenZip(benchmark::State &state)
{
    shop();
    const QString snapshot = QDir(out_dir()).filePath(u"pos.db"_s);
    const QString zip = QDir(out_dir()).filePath(u"raw.zip"_s);
    for (auto _ : state) {
        QFile::remove(snapshot);
        QFile::remove(zip);
        run(u"sqlite3"_s, {DB_PATH(), u".backup '%1'"_s.arg(snapshot)}, state);
        run(u"zip"_s, {u"-q"_s, u"-j"_s, zip, snapshot}, state);
        QFile::remove(snapshot);
    }
    state.counters["zip_MB"] = double(QFileInfo(zip).size()) / 1e6;
}
BENCHMARK(BM_SqliteBackupThenZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_db_connection();
    return 0;
}
