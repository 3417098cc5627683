#pragma once

// Whole backups: one ZIP holding a snapshot of pos.db and every file under product_images.
// Every function here opens SQLite connections of its own and never uses the program's process
// connection, so it may run on a worker thread while the user-interface thread waits.

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

inline const QString BACKUP_DB_ARCNAME = QStringLiteral("pos.db");
inline const QString BACKUP_IMAGES_ARCNAME = QStringLiteral("product_images");

// How far a backup or restore has come. `done` and `total` count database pages while the
// database is copied, bytes while files are zipped, entries while an archive is extracted.
struct BackupProgress {
    enum class Stage {
        CopyingDatabase,
        ZippingFiles,
        Extracting,
        ReplacingDatabase,
        ReplacingPictures,
    };
    Stage stage = Stage::CopyingDatabase;
    int64_t done = 0;
    int64_t total = 0;
    int files_done = 0; // while zipping: files finished so far
    int files_total = 0;
};
// Called on the thread doing the work. An exception thrown from it abandons the work like any
// other failure.
using BackupProgressFn = std::function<void(const BackupProgress &)>;

// A backup file that failed one of the checks; the message is shown to the user as it stands.
class BackupValidationError final : public std::runtime_error {
public:
    explicit BackupValidationError(const QString &message);
    QString message() const;
};

// A restore that failed after it began to replace live data (the database or the pictures).
// The safety backup written before holds the data from before the restore.
class RestoreIncompleteError final : public std::runtime_error {
public:
    RestoreIncompleteError(const QString &message, QString safety_backup_path,
                           bool database_replaced);
    QString message() const;
    QString safety_backup_path;
    bool database_replaced; // the live database already holds the backup's data
};

// "Larkspan_POS_Backup_{yyyyMMdd_HHmmss}.zip" for the current local time.
QString default_backup_filename();

// The extraction folder of a restore: _restore_tmp in the application folder.
QString restore_tmp_dir();

// Writes a backup to `destination`, replacing any file of that name only once the new archive
// is complete: a failure leaves the previous file as it was. The database snapshot (a full copy
// of the shop's data) is made in the application folder and removed whatever happens; the
// archive is written beside the destination as "{destination}.part" and renamed into place.
// Throws std::runtime_error / DbError on failure.
void create_backup(const QString &destination, const BackupProgressFn &progress = {});

// Extracts the archive into restore_tmp_dir() (never writing outside it, never creating links)
// and checks it is a backup of this program. Returns the folder. Throws BackupValidationError
// for a file that is not a ZIP, lacks pos.db or whose pos.db has no sales table or fails
// SQLite's integrity check; std::runtime_error for a damaged archive (an entry that cannot be
// read to its end, is shorter or longer than declared, or fails its checksum), for entries
// declaring more than the application folder's drive has free, and for other failures (an
// unreadable file, a folder that cannot be made) as they occur. The folder is removed on
// failure.
QString validate_backup(const QString &zip_path, const BackupProgressFn &progress = {});

// Validates the archive, writes a safety backup "pre_restore_backup_{stamp}.zip" into the
// application folder, then replaces the live database (all-or-nothing, through SQLite's online
// backup into pos.db) and, when the archive holds pictures, the product_images folder.
// Returns the safety backup's path. No session of the process connection may be alive, and
// the process connection must not be used until this returns. Throws as validate_backup and
// create_backup before live data is touched, and as they occur for a failed copy into the live
// database that left it unchanged; RestoreIncompleteError once live data has changed.
QString restore_backup(const QString &zip_path, const BackupProgressFn &progress = {});

// The path inside `folder` for an archive entry's cleaned relative name; throws
// BackupValidationError when it would lie outside the folder.
QString extraction_target(const QString &folder, const QString &relative);

// Removes what a backup or restore killed part-way left behind: database snapshots in the
// application folder, the half-written archives their notes name, the extraction folder; and
// puts back pictures a restore had set aside when none took their place. Run at start-up,
// before anything else uses the folder.
void remove_backup_leftovers();
