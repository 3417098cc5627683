#include "services/admin/backup_service.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/database_file.h"
#include "core/database/snapshot.h"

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
#include <QStorageInfo>
#include <QUuid>

#include <zlib.h>

#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;
using Stage = BackupProgress::Stage;

namespace {

constexpr int64_t CHUNK_BYTES = 1 << 20;
// Above this much input the archive is written as ZIP64, which lifts the 4 GB limits.
constexpr int64_t ZIP64_THRESHOLD = int64_t(2) << 30;

const QString NOT_A_ZIP = u"That file isn't a valid zip archive."_s;
// What a backup or restore leaves in the application folder while it runs.
const QString SNAPSHOT_PREFIX = u"_backup_snapshot_"_s;
const QString IN_PROGRESS_PREFIX = u"_backup_in_progress_"_s;
const QString PART_SUFFIX = u".part"_s;
const QString OLD_PICTURES = u"_restore_old_images"_s;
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

// Copies the database file `source` into `destination` (see copy_database_file), reporting
// each batch as a step of `stage`.
void copy_database(const QString &destination, const QString &source, Stage stage,
                   const BackupProgressFn &progress, bool *complete = nullptr)
{
    copy_database_file(
        destination, source, DB_BUSY_TIMEOUT_MS,
        [&](int done, int total) { report(progress, {stage, done, total, 0, 0}); }, complete);
}

// A database file and the files SQLite may keep beside it.
void remove_database_files(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1StringView(suffix));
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

// Where tills share a server: every picture it keeps, copied into this till's product_images
// first where it lacks them. Pictures only this till has are not the shop's.
std::vector<ArchiveFile> server_picture_files()
{
    std::vector<ArchiveFile> files;
    const QString root = app_path(BACKUP_IMAGES_ARCNAME);
    for (const QString &name : copy_server_pictures(root)) {
        const QString path = QDir(root).filePath(name);
        files.push_back({path, BACKUP_IMAGES_ARCNAME + u'/' + name, QFileInfo(path).size()});
    }
    return files;
}

// `buffer` holds CHUNK_BYTES, shared by every file: a fresh megabyte per chunk would be fresh
// pages, each a page fault, hundreds of thousands over a big shop.
void add_to_zip(QuaZip &zip, const ArchiveFile &file, QByteArray &buffer, BackupProgress &state,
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
    for (;;) {
        const qint64 read = in.read(buffer.data(), CHUNK_BYTES);
        if (read < 0)
            fail(u"Could not read %1: %2"_s.arg(file.path, in.errorString()));
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            fail(u"Could not write the archive: %1"_s.arg(out.errorString()));
        state.done += read;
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
    QByteArray buffer(CHUNK_BYTES, Qt::Uninitialized);
    for (const ArchiveFile &f : files)
        add_to_zip(zip, f, buffer, state, progress);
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


// A backup that fails its own checks: read errors, an entry shorter or longer than its header
// says, a checksum that does not match. Nothing live has been touched when this is thrown.
[[noreturn]] void damaged(const QString &entry, const QString &why)
{
    fail(u"The backup file is damaged: %1 %2."_s.arg(entry, why));
}

// Writes one entry to `target`, checking it as it goes: never more bytes than the entry's header
// declares (a "zip bomb" is stopped at its word), then exactly that many, with the CRC the header
// gives. The library checks the CRC only of an entry read to its very end, so a short read would
// otherwise pass as a whole file.
void extract_entry(QuaZip &zip, const QuaZipFileInfo64 &info, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        fail(u"Could not create the folder for %1"_s.arg(target));
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly)) {
        const int error = in.getZipError(); // read before anything else resets it
        damaged(info.name, u"cannot be read (zip error %1)"_s.arg(error));
    }
    // Unbuffered: every write reaches the system at once, so a full disk is reported by the
    // write that met it, with the system's reason.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    QByteArray buffer(CHUNK_BYTES, Qt::Uninitialized);
    quint64 written = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            const int error = in.getZipError();
            damaged(info.name, u"cannot be read to its end (zip error %1)"_s.arg(error));
        }
        if (n == 0)
            break;
        written += quint64(n);
        if (written > info.uncompressedSize)
            damaged(info.name, u"holds more than the %1 bytes it declares"_s
                                   .arg(info.uncompressedSize));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(n));
        if (out.write(buffer.constData(), n) != n)
            fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    }
    if (!out.flush() || out.error() != QFileDevice::NoError)
        fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    out.close();
    if (out.error() != QFileDevice::NoError)
        fail(u"Could not write %1: %2"_s.arg(target, out.errorString()));
    if (written != info.uncompressedSize)
        damaged(info.name, u"ends after %1 of its %2 bytes"_s.arg(written)
                               .arg(info.uncompressedSize));
    if (quint32(crc) != info.crc)
        damaged(info.name, u"does not match its checksum"_s);
    in.close();
    if (const int error = in.getZipError(); error != UNZ_OK)
        damaged(info.name, u"is corrupted (zip error %1)"_s.arg(error));
}

QString megabytes(quint64 bytes)
{
    return u"%1 MB"_s.arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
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

// Whether the shop's tables are on a server shared by several tills (read from the setting, not
// the process connection, which belongs to the UI thread).
bool on_server()
{
    return !database_server_setting().isEmpty();
}

void replace_live_database(const QString &extracted_db, const BackupProgressFn &progress,
                           bool &replaced)
{
    if (on_server()) {
        import_snapshot(
            extracted_db, QFileInfo(extracted_db).dir().filePath(BACKUP_IMAGES_ARCNAME),
            [&](int done, int total) {
                report(progress, {Stage::ReplacingDatabase, done, total, 0, 0});
            },
            &replaced);
        return;
    }
    copy_database(DB_PATH(), extracted_db, Stage::ReplacingDatabase, progress, &replaced);
}

// Puts the extracted pictures in place of the live folder by renames within the application
// folder; when the new folder cannot be moved in, the old one is moved back.
void replace_live_pictures(const QString &extracted_root, const BackupProgressFn &progress)
{
    const QString extracted = QDir(extracted_root).filePath(BACKUP_IMAGES_ARCNAME);
    if (!QFileInfo(extracted).isDir())
        return; // a backup without pictures keeps the ones present
    report(progress, {Stage::ReplacingPictures, 0, 2, 0, 0});
    const QString live = app_path(BACKUP_IMAGES_ARCNAME);
    const QString aside = app_path(OLD_PICTURES);
    if (QFileInfo::exists(aside) && !QDir(aside).removeRecursively())
        fail(u"Could not remove %1"_s.arg(aside));
    const bool had_live = QFileInfo::exists(live);
    if (had_live && !QDir().rename(live, aside))
        fail(u"Could not move %1 aside"_s.arg(live));
    // From here until the restored pictures are in, any failure puts the old ones back.
    try {
        report(progress, {Stage::ReplacingPictures, 1, 2, 0, 0});
        if (!QDir().rename(extracted, live))
            fail(u"Could not move the restored pictures to %1"_s.arg(live));
    } catch (...) {
        if (had_live) {
            if (QFileInfo::exists(live))
                QDir(live).removeRecursively();
            QDir().rename(aside, live);
        }
        throw;
    }
    QDir(aside).removeRecursively();
    report(progress, {Stage::ReplacingPictures, 2, 2, 0, 0});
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
    // The snapshot holds every table, PIN hashes included: it is made in the application folder,
    // never on the destination's drive, and never outlives this call. A half-written archive
    // goes too; the destination is only ever replaced by a whole one. Should the process die
    // half-way, a note names what this call left, and the next start removes it.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString snapshot = app_path(SNAPSHOT_PREFIX + id + u".db"_s);
    const QString partial = destination + PART_SUFFIX;
    const QString note = app_path(IN_PROGRESS_PREFIX + id);
    // The note stays open and locked while this call runs: a backup made from the command line
    // runs beside the program, and the program's start-up leaves alone what a live backup holds.
    QFile note_file(note);
    if (!note_file.open(QIODevice::WriteOnly))
        fail(u"Could not write %1: %2"_s.arg(note, note_file.errorString()));
    ::flock(note_file.handle(), LOCK_EX | LOCK_NB);
    if (note_file.write((partial + u'\n').toUtf8()) < 0 || !note_file.flush())
        fail(u"Could not write %1: %2"_s.arg(note, note_file.errorString()));
    const auto cleanup = qScopeGuard([&] {
        remove_database_files(snapshot);
        QFile::remove(partial);
        QFile::remove(note);
        note_file.close();
    });
    {
        // SQLite would only say "unable to open database file"; this says where and why.
        QFile probe(snapshot);
        if (!probe.open(QIODevice::WriteOnly))
            fail(u"Could not write %1: %2"_s.arg(snapshot, probe.errorString()));
    }
    if (on_server())
        export_snapshot(snapshot, [&](int done, int total) {
            report(progress, {Stage::CopyingDatabase, done, total, 0, 0});
        });
    else
        copy_database(snapshot, DB_PATH(), Stage::CopyingDatabase, progress);
    std::vector<ArchiveFile> files{{snapshot, BACKUP_DB_ARCNAME, QFileInfo(snapshot).size()}};
    for (ArchiveFile &f : on_server() ? server_picture_files() : picture_files())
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
    // Entry by entry with names we cleaned ourselves: the library's "extract everything"
    // trusts the names and can write anywhere. First what is to be written, and whether the
    // drive has room for all of it as the entries declare it (each is held to its word below).
    std::vector<std::optional<QuaZipFileInfo64>> entries; // in archive order; none: skipped
    std::vector<QString> targets;
    quint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw BackupValidationError(NOT_A_ZIP);
        const bool is_folder = info.name.endsWith(u'/') || info.name.endsWith(u'\\');
        const QString relative = safe_entry_path(info.name);
        if (is_folder || info.isSymbolicLink() || relative.isEmpty()) {
            entries.emplace_back();
            targets.emplace_back();
            continue;
        }
        declared += info.uncompressedSize;
        targets.push_back(extraction_target(folder, relative));
        entries.emplace_back(std::move(info));
    }
    if (zip.getZipError() != UNZ_OK)
        throw BackupValidationError(NOT_A_ZIP);
    const QStorageInfo drive(folder);
    if (drive.isValid() && quint64(std::max<qint64>(drive.bytesAvailable(), 0)) < declared)
        fail(u"The backup needs %1 to unpack, but the drive of the application folder has only "
             u"%2 free."_s.arg(megabytes(declared), megabytes(quint64(drive.bytesAvailable()))));

    BackupProgress state{Stage::Extracting, 0, int64_t(entries.size()), 0, 0};
    report(progress, state);
    std::size_t index = 0;
    for (bool more = zip.goToFirstFile(); more && index < entries.size();
         more = zip.goToNextFile(), ++index) {
        if (entries[index])
            extract_entry(zip, *entries[index], targets[index]);
        ++state.done;
        report(progress, state);
    }
    zip.close();
    const QString db_path = QDir(folder).filePath(BACKUP_DB_ARCNAME);
    if (!QFileInfo(db_path).isFile())
        throw BackupValidationError(MISSING_DB);
    if (!holds_table(db_path, "sales") || !passes_integrity_check(db_path))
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
    auto remove_folder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    try {
        replace_live_database(QDir(folder).filePath(BACKUP_DB_ARCNAME), progress, replaced);
    } catch (const std::exception &e) {
        // The copy is one transaction: until its last page is in, the live database is as it
        // was, and the failure is an ordinary one that modified nothing.
        if (!replaced)
            throw;
        throw RestoreIncompleteError(QString::fromUtf8(e.what()), safety, true);
    }
    try {
        replace_live_pictures(folder, progress);
    } catch (const std::exception &e) {
        throw RestoreIncompleteError(QString::fromUtf8(e.what()), safety, true);
    }
    QDir(folder).removeRecursively();
    return safety;
}

QString extraction_target(const QString &folder, const QString &relative)
{
    const QString root = QDir::cleanPath(folder) + u'/';
    const QString target = QDir::cleanPath(root + relative);
    if (!target.startsWith(root) || target.size() == root.size())
        throw BackupValidationError(
            u"This backup holds a file that would land outside its folder (%1)."_s.arg(relative));
    return target;
}

void remove_backup_leftovers()
{
    const QDir folder(get_app_dir());
    // A backup still running in another process (one started from the command line) keeps its
    // note locked: its note, snapshot and archive are not leftovers.
    QStringList live_ids;
    for (const QString &name :
         folder.entryList({IN_PROGRESS_PREFIX + u'*'}, QDir::Files | QDir::Hidden)) {
        QFile note(folder.filePath(name));
        if (note.open(QIODevice::ReadOnly) &&
            ::flock(note.handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            live_ids << name.mid(IN_PROGRESS_PREFIX.size());
    }
    const auto is_live = [&](const QString &name, const QString &prefix) {
        return live_ids.contains(name.mid(prefix.size()).section(u'.', 0, 0));
    };
    // Snapshots of a killed backup: full copies of the data.
    for (const QString &name :
         folder.entryList({SNAPSHOT_PREFIX + u'*'}, QDir::Files | QDir::Hidden)) {
        if (!is_live(name, SNAPSHOT_PREFIX))
            QFile::remove(folder.filePath(name));
    }
    // The half-written archives a killed backup named, wherever they are.
    for (const QString &name :
         folder.entryList({IN_PROGRESS_PREFIX + u'*'}, QDir::Files | QDir::Hidden)) {
        if (is_live(name, IN_PROGRESS_PREFIX))
            continue;
        QFile note(folder.filePath(name));
        if (note.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : note.readAll().split('\n')) {
                const QString path = QString::fromUtf8(line).trimmed();
                if (path.endsWith(PART_SUFFIX)) // never anything but the archive it was writing
                    QFile::remove(path);
            }
            note.close();
        }
        QFile::remove(note.fileName());
    }
    // A killed restore: its extraction folder, and the pictures it had set aside — put back
    // when none took their place, removed when the restored ones are in.
    QDir(restore_tmp_dir()).removeRecursively();
    const QString aside = folder.filePath(OLD_PICTURES);
    const QString live = folder.filePath(BACKUP_IMAGES_ARCNAME);
    if (QFileInfo::exists(aside)) {
        if (!QFileInfo::exists(live))
            QDir().rename(aside, live);
        else
            QDir(aside).removeRecursively();
    }
}
