#include "app/backup_command.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "services/admin/backup_rotation.h"
#include "services/admin/backup_service.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace
{

// The archive's path: --backup's file as given, or a new dated name in --backup-dir's folder
// (created when missing).
QString destination_of(const CommandLine &line)
{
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
        const QString destination = destination_of(line);
        create_backup(destination);
        out << destination << u'\n';
        if (line.mode != CommandLine::Mode::BackupDir || line.keep == 0)
            return 0;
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
