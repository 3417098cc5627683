/*
 * Carries out the windowless backup and the move of a folder's shop from pos.db to a PostgreSQL
 * database. A backup checks that there is data, settles the target path, writes the archive and,
 * when a keep count is given, prunes older ones. The move switches this process to the server
 * through an environment variable, so the same database calls work first on the file and then on
 * the server. That makes the order of closing, switching and reopening matter.
 */
#include "app/backup_command.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/database/snapshot.h"
#include "core/instance_lock.h"
#include "services/admin/backup_rotation.h"
#include "services/admin/backup_service.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <exception>

using namespace Qt::StringLiterals;

namespace
{

// The archive's path: --backup's file as given, or a new dated name in --backup-dir's folder
// (created when missing).
QString destination_of(const CommandLine &line)
{
    // A relative path is taken from the working directory, not from the application folder.
    const QString given = QDir::current().absoluteFilePath(line.destination);
    if (line.mode == CommandLine::Mode::Backup) {
        if (QFileInfo(given).isDir())
            throw std::runtime_error(
                u"%1 is a folder; give a file name, or use --backup-dir."_s.arg(given)
                    .toStdString());
        return given;
    }
    if (!QDir().mkpath(given))
        throw std::runtime_error(u"Could not create the folder %1."_s.arg(given).toStdString());
    return next_rotation_backup_path(given, QDateTime::currentDateTime());
}

} // namespace

int run_backup_command(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    try {
        const QString db = DB_PATH();
        // A till on a shared server backs up the server's tables; otherwise pos.db must exist.
        if (database_server_setting().isEmpty() && !QFileInfo(db).isFile()) {
            err << u"larkspan-pos: nothing to back up: there is no shop in %1 (no pos.db).\n"_s.arg(
                get_app_dir());
            return 1;
        }
        // Reached only once there is something to back up, so a refused run does not leave a new,
        // empty backup folder behind.
        const QString destination = destination_of(line);
        create_backup(destination);
        out << destination << u'\n';
        if (line.mode != CommandLine::Mode::BackupDir || line.keep == 0)
            return 0;
        // Pruning has its own try because the archive is already written and its path printed: an
        // error here must not be reported as a failed backup.
        try {
            for (const QString &name : prune_rotation_backups(QFileInfo(destination).absolutePath(),
                                                              line.keep, destination))
                out << u"removed "_s << name << u'\n';
        } catch (const std::exception &e) {
            err << u"larkspan-pos: the backup was written, but older backups were not all "
                   u"removed: "_s
                << QString::fromUtf8(e.what()) << u'\n';
            return 1;
        }
        return 0;
    } catch (const std::exception &e) {
        err << u"larkspan-pos: backup failed: "_s << QString::fromUtf8(e.what()) << u'\n';
        return 1;
    }
}

namespace
{

// Whether the server's database already holds a shop: one of its tables with a row.
bool server_holds_a_shop()
{
    // Looks at whichever database the connection currently reaches, so the switch to the server
    // has to come first.
    auto s = get_read_session();
    for (const TableDdl &t : schema_ddl(EngineKind::Postgres)) {
        const bool exists =
            dbmap::scalar<int64_t>(s,
                                   "SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND table_name = ?",
                                   t.name)
                .has_value();
        // The table's existence is tested first, since selecting from a missing table is an error
        // in PostgreSQL. Tables without rows do not count as a shop.
        if (exists && dbmap::scalar<int64_t>(s, "SELECT 1 FROM " + t.name + " LIMIT 1"))
            return true;
    }
    return false;
}

} // namespace

int run_move_to_server(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    const auto refuse = [&](const QString &why) {
        err << u"larkspan-pos: the shop was not moved: "_s << why << u'\n';
        return 1;
    };
    if (!database_server_setting().isEmpty())
        return refuse(u"this folder's shop already works on a server (database.conf or %1)."_s.arg(
            QString::fromLatin1(DATABASE_ENV)));
    if (!QFileInfo(DB_PATH()).isFile())
        return refuse(u"there is no shop in %1 (no pos.db)."_s.arg(get_app_dir()));
    // Held until the function returns, which covers the whole copy and the writing of
    // database.conf.
    InstanceLock lock;
    if (!lock.acquire(instance_lock_path()))
        return refuse(lock.error().isEmpty()
                          ? u"Larkspan POS is running on this folder; close it first."_s
                          : lock.error());
    try {
        postgres_conninfo(line.destination); // refuses a password before anything is done
        // The file gains what an older program's lacks, so that every column moves.
        init_db();
        // The open connection still belongs to pos.db; it is closed before the variable changes so
        // that the next use connects to the server.
        close_db_connection();
        qputenv(DATABASE_ENV, line.destination.toUtf8());
        // Runs on each exit from here on, refusals and exceptions included. The variable is
        // removed rather than restored, as the first check let only an empty setting through.
        const auto back_to_the_file = qScopeGuard([] {
            close_db_connection();
            qunsetenv(DATABASE_ENV);
        });
        if (server_holds_a_shop())
            return refuse(u"the server's database already holds a shop; give an empty one."_s);
        init_db();
        close_db_connection();
        import_snapshot(DB_PATH(), app_path(u"product_images"_s), [](int, int) {});
        // QSaveFile puts the new content in place only on commit, so database.conf is never left
        // half-written. It comes after the import, so a failed copy leaves the folder working on
        // pos.db.
        QSaveFile conf(app_path(QString::fromLatin1(DATABASE_CONF)));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write((u"# The shared database server this till works on (see larkspan-pos "
                        u"--help).\n"_s +
                        line.destination + u'\n')
                           .toUtf8()) < 0 ||
            !conf.commit())
            return refuse(u"the shop was copied, but %1 could not be written: %2"_s.arg(
                conf.fileName(), conf.errorString()));
        out << u"The shop moved to the server; this folder's pos.db is kept as it was and no "
               u"longer used. %1 now names the server.\n"_s.arg(conf.fileName());
        return 0;
    } catch (const std::exception &e) {
        return refuse(QString::fromUtf8(e.what()));
    }
}
