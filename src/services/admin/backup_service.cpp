#include "services/admin/backup_service.h"

#include "core/app_paths.h"
#include "core/database/connection.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using Stage = BackupProgress::Stage;

namespace {

constexpr int PAGES_PER_STEP = 1024;
constexpr int BUSY_RETRIES = 200; // 50 ms apart: ten seconds of a busy database
constexpr int64_t CHUNK_BYTES = 1 << 20;
// Above this much input the archive is written as ZIP64, which lifts the 4 GB limits.
constexpr int64_t ZIP64_THRESHOLD = int64_t(2) << 30;

const QString NOT_A_ZIP = u"That file isn't a valid zip archive."_s;
const QString MISSING_DB = u"This doesn't look like a Larkspan POS backup (missing pos.db)."_s;
const QString NOT_OUR_DB =
    u"This backup file looks corrupted or isn't a Larkspan POS database."_s;

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void report(const BackupProgressFn &progress, const BackupProgress &state)
{
    if (progress)
        progress(state);
}

QString stamp() { return QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss"_s); }

std::filesystem::path fs_path(const QString &path) { return {path.toStdU16String()}; }

// Renames over an existing file in one step (the old file stays whole until then).
void replace_file(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(fs_path(from), fs_path(to), error);
    if (error)
        fail(u"Could not write %1: %2"_s.arg(to, QString::fromStdString(error.message())));
}

// Copies every page of `source` into `destination` with SQLite's online backup, a batch of
// pages per step so progress can be shown. The destination is written in one transaction that
// commits only with the last page: an error or an exception thrown by `progress` before that
// rolls it back, leaving the destination as it was. `*complete` turns true at that commit. A
// change to the source by another connection restarts the copy, so the result is the source
// as of one moment.
void copy_database(SQLite::Database &destination, SQLite::Database &source, Stage stage,
                   const BackupProgressFn &progress, bool *complete = nullptr)
{
    SQLite::Backup backup(destination, source);
    report(progress, {stage, 0, 0, 0, 0});
    int busy = 0;
    for (;;) {
        const int rc = backup.executeStep(PAGES_PER_STEP);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > BUSY_RETRIES)
                fail(u"database is locked"_s);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        busy = 0;
        const int total = backup.getTotalPageCount();
        if (rc == SQLITE_DONE) {
            if (complete)
                *complete = true;
            report(progress, {stage, total, total, 0, 0});
            return;
        }
        report(progress, {stage, total - backup.getRemainingPageCount(), total, 0, 0});
    }
}

struct ArchiveFile {
    QString path;
    QString entry;
    int64_t size = 0;
};

// Every file under product_images, in the order the folder walk yields them.
std::vector<ArchiveFile> picture_files()
{
    std::vector<ArchiveFile> files;
    const QString root = app_path(BACKUP_IMAGES_ARCNAME);
    if (!QFileInfo(root).isDir())
        return files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.push_back({path, BACKUP_IMAGES_ARCNAME + u'/' + base.relativeFilePath(path),
                         it.fileInfo().size()});
    }
    return files;
}

void add_to_zip(QuaZip &zip, const ArchiveFile &file, BackupProgress &state,
                const BackupProgressFn &progress)
{
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly))
        fail(u"Could not read %1: %2"_s.arg(file.path, in.errorString()));
    QuaZipFile out(&zip);
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(file.entry, file.path), nullptr, 0,
                  Z_DEFLATED, Z_DEFAULT_COMPRESSION))
        fail(u"Could not add %1 to the archive (zip error %2)"_s.arg(file.entry)
                 .arg(out.getZipError()));
    QByteArray buffer;
    for (;;) {
        buffer = in.read(CHUNK_BYTES);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                fail(u"Could not read %1: %2"_s.arg(file.path, in.errorString()));
            break;
        }
        if (out.write(buffer) != buffer.size())
            fail(u"Could not write the archive: %1"_s.arg(out.errorString()));
        state.done += buffer.size();
        report(progress, state);
    }
    out.close();
    if (out.getZipError() != UNZ_OK)
        fail(u"Could not write the archive (zip error %1)"_s.arg(out.getZipError()));
    ++state.files_done;
    report(progress, state);
}

void write_archive(const QString &zip_path, const std::vector<ArchiveFile> &files,
                   const BackupProgressFn &progress)
{
    {
        // QuaZip reports only an error number; this gives the system's reason instead.
        QFile probe(zip_path);
        if (!probe.open(QIODevice::WriteOnly))
            fail(u"Could not write %1: %2"_s.arg(zip_path, probe.errorString()));
    }
    BackupProgress state{Stage::ZippingFiles, 0, 0, 0, int(files.size())};
    for (const ArchiveFile &f : files)
        state.total += f.size;
    QuaZip zip(zip_path);
    zip.setUtf8Enabled(true);
    zip.setZip64Enabled(state.total >= ZIP64_THRESHOLD);
    if (!zip.open(QuaZip::mdCreate))
        fail(u"Could not write %1 (zip error %2)"_s.arg(zip_path).arg(zip.getZipError()));
    report(progress, state);
    for (const ArchiveFile &f : files)
        add_to_zip(zip, f, state, progress);
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        fail(u"Could not write %1 (zip error %2)"_s.arg(zip_path).arg(zip.getZipError()));
}

// The entry name as a path inside the extraction folder: "/" and "\" both separate, drive
// letters, leading separators, "." and ".." parts are dropped. Empty when the entry must be
// skipped (nothing left, or a part holding ":" that could name a stream or a device).
QString safe_entry_path(QString name)
{
    name.replace(u'\\', u'/');
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front().size() >= 2 && parts.front()[0].isLetter() &&
        parts.front()[1] == u':') {
        parts.front() = parts.front().mid(2);
    }
    QStringList kept;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == u"."_s || part == u".."_s)
            continue;
        if (part.contains(u':'))
            return {};
        kept << part;
    }
    return kept.join(u'/');
}

bool is_inside(const QString &folder, const QString &path)
{
    const QString root = QDir::cleanPath(folder) + u'/';
    return QDir::cleanPath(path).startsWith(root);
}

void extract_entry(QuaZip &zip, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        fail(u"Could not create the folder for %1"_s.arg(target));
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        fail(u"Could not read %1 from the archive (zip error %2)"_s.arg(in.getActualFileName())
                 .arg(in.getZipError()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    for (;;) {
        const QByteArray buffer = in.read(CHUNK_BYTES);
        if (buffer.isEmpty())
            break;
        if (out.write(buffer) != buffer.size())
            fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    }
    out.close();
    in.close(); // checks the entry's CRC
    if (in.getZipError() != UNZ_OK)
        fail(u"The archive entry %1 is damaged (zip error %2)"_s.arg(in.getActualFileName())
                 .arg(in.getZipError()));
}

bool holds_sales_table(const QString &db_path)
{
    try {
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
        query.bind(1, "table");
        query.bind(2, "sales");
        return query.executeStep();
    } catch (const std::exception &) {
        return false; // not a database, or an unreadable one
    }
}

QString unused_safety_backup_path()
{
    const QString base = u"pre_restore_backup_"_s + stamp();
    QString path = app_path(base + u".zip"_s);
    // Safety backups are never replaced, not even by a second restore in the same second.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = app_path(u"%1_%2.zip"_s.arg(base).arg(n));
    return path;
}

void replace_live_database(const QString &extracted_db, const BackupProgressFn &progress,
                           bool &replaced)
{
    SQLite::Database source(extracted_db.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Database live(DB_PATH().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    live.setBusyTimeout(5000);
    copy_database(live, source, Stage::ReplacingDatabase, progress, &replaced);
}

// Puts the extracted pictures in place of the live folder by renames within the application
// folder; when the new folder cannot be moved in, the old one is moved back.
void replace_live_pictures(const QString &extracted_root, const BackupProgressFn &progress)
{
    const QString extracted = QDir(extracted_root).filePath(BACKUP_IMAGES_ARCNAME);
    if (!QFileInfo(extracted).isDir())
        return; // a backup without pictures keeps the ones present
    report(progress, {Stage::ReplacingPictures, 0, 1, 0, 0});
    const QString live = app_path(BACKUP_IMAGES_ARCNAME);
    const QString aside = app_path(u"_restore_old_images"_s);
    if (QFileInfo::exists(aside) && !QDir(aside).removeRecursively())
        fail(u"Could not remove %1"_s.arg(aside));
    const bool had_live = QFileInfo::exists(live);
    if (had_live && !QDir().rename(live, aside))
        fail(u"Could not move %1 aside"_s.arg(live));
    if (!QDir().rename(extracted, live)) {
        if (had_live)
            QDir().rename(aside, live);
        fail(u"Could not move the restored pictures to %1"_s.arg(live));
    }
    QDir(aside).removeRecursively();
    report(progress, {Stage::ReplacingPictures, 1, 1, 0, 0});
}

} // namespace

BackupValidationError::BackupValidationError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString BackupValidationError::message() const { return QString::fromUtf8(what()); }

RestoreIncompleteError::RestoreIncompleteError(const QString &message, QString safety_path,
                                               bool replaced)
    : std::runtime_error(message.toStdString()), safety_backup_path(std::move(safety_path)),
      database_replaced(replaced)
{
}

QString RestoreIncompleteError::message() const { return QString::fromUtf8(what()); }

QString default_backup_filename()
{
    return u"Larkspan_POS_Backup_%1.zip"_s.arg(stamp());
}

QString restore_tmp_dir() { return app_path(u"_restore_tmp"_s); }

void create_backup(const QString &destination, const BackupProgressFn &progress)
{
    const QString snapshot = destination + u".tmp.db"_s;
    const QString partial = destination + u".part"_s;
    // The snapshot holds every table, PIN hashes included: it never outlives this call. A
    // half-written archive goes too; the destination is only ever replaced by a whole one.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(snapshot);
        QFile::remove(partial);
    });
    if (QFileInfo::exists(snapshot) && !QFile::remove(snapshot))
        fail(u"Could not remove %1"_s.arg(snapshot));
    {
        // SQLite would only say "unable to open database file"; this says where and why.
        QFile probe(snapshot);
        if (!probe.open(QIODevice::WriteOnly))
            fail(u"Could not write %1: %2"_s.arg(snapshot, probe.errorString()));
    }
    {
        SQLite::Database live(DB_PATH().toStdString(), SQLite::OPEN_READONLY);
        live.setBusyTimeout(5000);
        SQLite::Database copy(snapshot.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        copy_database(copy, live, Stage::CopyingDatabase, progress);
    }
    std::vector<ArchiveFile> files{{snapshot, BACKUP_DB_ARCNAME, QFileInfo(snapshot).size()}};
    for (ArchiveFile &f : picture_files())
        files.push_back(std::move(f));
    write_archive(partial, files, progress);
    replace_file(partial, destination);
}

QString validate_backup(const QString &zip_path, const BackupProgressFn &progress)
{
    const QString folder = restore_tmp_dir();
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
        fail(u"Could not remove %1"_s.arg(folder));
    if (!QDir().mkpath(folder))
        fail(u"Could not create %1"_s.arg(folder));
    auto remove_folder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    {
        QFile file(zip_path);
        if (!file.open(QIODevice::ReadOnly))
            fail(u"Could not read %1: %2"_s.arg(zip_path, file.errorString()));
    }
    QuaZip zip(zip_path);
    if (!zip.open(QuaZip::mdUnzip))
        throw BackupValidationError(NOT_A_ZIP);
    BackupProgress state{Stage::Extracting, 0, zip.getEntriesCount(), 0, 0};
    report(progress, state);
    // Entry by entry with names we cleaned ourselves: the library's "extract everything"
    // trusts the names and can write anywhere.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw BackupValidationError(NOT_A_ZIP);
        ++state.done;
        const bool is_folder = info.name.endsWith(u'/') || info.name.endsWith(u'\\');
        const QString relative = safe_entry_path(info.name);
        if (!is_folder && !info.isSymbolicLink() && !relative.isEmpty()) {
            const QString target = QDir(folder).filePath(relative);
            if (is_inside(folder, target))
                extract_entry(zip, target);
        }
        report(progress, state);
    }
    if (zip.getZipError() != UNZ_OK)
        throw BackupValidationError(NOT_A_ZIP);
    zip.close();
    const QString db_path = QDir(folder).filePath(BACKUP_DB_ARCNAME);
    if (!QFileInfo(db_path).isFile())
        throw BackupValidationError(MISSING_DB);
    if (!holds_sales_table(db_path))
        throw BackupValidationError(NOT_OUR_DB);
    remove_folder.dismiss();
    return folder;
}

QString restore_backup(const QString &zip_path, const BackupProgressFn &progress)
{
    const QString folder = validate_backup(zip_path, progress);
    const QString safety = unused_safety_backup_path();
    create_backup(safety, progress);
    // From here on live data may change: every failure names the safety backup.
    bool replaced = false;
    try {
        replace_live_database(QDir(folder).filePath(BACKUP_DB_ARCNAME), progress, replaced);
    } catch (const std::exception &e) {
        throw RestoreIncompleteError(QString::fromUtf8(e.what()), safety, replaced);
    }
    try {
        replace_live_pictures(folder, progress);
    } catch (const std::exception &e) {
        throw RestoreIncompleteError(QString::fromUtf8(e.what()), safety, true);
    }
    QDir(folder).removeRecursively();
    return safety;
}
