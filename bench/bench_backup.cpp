// Backing up the big shop (100,000 products with their pictures, 1,000,000 sales with their
// lines, payments, ledger, returns and orders): create_backup beside its limit, the same work
// done the fastest known way in the same run: SQLite's online backup API (what `sqlite3
// .backup` runs) into a snapshot, then the snapshot and the pictures deflated into a ZIP by
// QuaZip at zlib's default level. Both in this process; the CPU time of the whole process
// (a backup's worker thread included).
// Each runs once: a backup of the big shop is tens of seconds of CPU and minutes of disk.

#include "bench_support.h"

#include "core/database/connection.h"
#include "services/admin/backup_service.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace
{
QTemporaryDir &out_dir()
{
    static QTemporaryDir dir;
    return dir;
}

void program(benchmark::State &state)
{
    open_shop(BIG_SHOP);
    close_db_connection();
    const QString zip = out_dir().filePath(u"program.zip"_s);
    for (auto _ : state)
        create_backup(zip);
    state.counters["zip_MB"] = double(QFileInfo(zip).size()) / 1e6;
}

bool add_file(QuaZip &zip, const QString &entry, const QString &path)
{
    QFile in(path);
    QuaZipFile out(&zip);
    if (!in.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry, path), nullptr, 0, Z_DEFLATED,
                  Z_DEFAULT_COMPRESSION))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
        if (out.write(buffer.constData(), n) != n)
            return false;
    out.close();
    return out.getZipError() == UNZ_OK;
}

void limit(benchmark::State &state)
{
    const QString shop = open_shop(BIG_SHOP);
    close_db_connection();
    const QByteArray source = QFile::encodeName(shop + u"/pos.db"_s);
    const QString snapshot = out_dir().filePath(u"snapshot.db"_s);
    const QString zip_path = out_dir().filePath(u"bare.zip"_s);
    for (auto _ : state) {
        QFile::remove(snapshot);
        sqlite3 *from = nullptr;
        sqlite3 *to = nullptr;
        sqlite3_open_v2(source.constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(QFile::encodeName(snapshot).constData(), &to);
        sqlite3_backup *copy = sqlite3_backup_init(to, "main", from, "main");
        const int rc = copy ? sqlite3_backup_step(copy, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(copy);
        sqlite3_close(to);
        sqlite3_close(from);
        if (rc != SQLITE_DONE) {
            state.SkipWithError("the online backup failed");
            return;
        }
        QuaZip zip(zip_path);
        zip.setZip64Enabled(true);
        bool ok = zip.open(QuaZip::mdCreate) && add_file(zip, u"pos.db"_s, snapshot);
        QDirIterator pictures(shop + u"/product_images"_s, QDir::Files);
        while (ok && pictures.hasNext()) {
            const QString path = pictures.next();
            ok = add_file(zip, u"product_images/"_s + QFileInfo(path).fileName(), path);
        }
        zip.close();
        QFile::remove(snapshot);
        if (!ok) {
            state.SkipWithError("the archive could not be written");
            return;
        }
    }
    state.counters["zip_MB"] = double(QFileInfo(zip_path).size()) / 1e6;
}

void add(const char *name, void (*fn)(benchmark::State &))
{
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Iterations(1)
        ->Repetitions(1);
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        add("BM_CreateBackup", program);
        add("BM_CreateBackupLimit", limit);
    });
}
