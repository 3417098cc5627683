/*
 * Works on whole SQLite files through short-lived connections that close when each function
 * returns or throws. The copy runs SQLite's backup in a loop: each round copies a batch, pauses
 * when a lock is in the way, or reports progress, until the last page is committed. The two checks
 * open their file read-only and turn every failure, exceptions included, into false, so a caller
 * can't tell a bad file from one that didn't open.
 */
#include "core/database/database_file.h"

#include "core/database/db_error.h"
#include "core/database/sqlite_connection.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr int PAGES_PER_STEP = 1024;
constexpr int BUSY_PAUSE_MS = 50;
// Counts busy answers in a row: the 201st gives up, after 200 pauses. Waits inside SQLite, up to
// the busy timeout, come on top.
constexpr int BUSY_RETRIES = 200; // 50 ms apart: ten seconds of a busy database

} // namespace

void copy_database_file(const QString &destination, const QString &source, int busy_ms,
                        const std::function<void(int done, int total)> &step, bool *complete)
{
    const OwnConnection from = open_own_connection(source, SQLITE_OPEN_READONLY);
    const OwnConnection to =
        open_own_connection(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(from.get(), busy_ms);
    sqlite3_busy_timeout(to.get(), busy_ms);
    // Declared after both connections, so it is finished before they close; finishing an
    // incomplete backup rolls the destination back.
    const std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup *)> backup(
        sqlite3_backup_init(to.get(), "main", from.get(), "main"), sqlite3_backup_finish);
    // SQLite leaves the error of a failed start in the destination's handle, not the source's.
    if (!backup)
        throw_sqlite_error(to.get(), sqlite3_errcode(to.get()));
    step(0, 0);
    int busy = 0;
    for (;;) {
        const int rc = sqlite3_backup_step(backup.get(), PAGES_PER_STEP);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > BUSY_RETRIES)
                throw DbError("database is locked", rc, rc);
            std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_PAUSE_MS));
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            throw DbError(sqlite3_errstr(rc), rc, rc);
        // A batch got through, so the count of busy answers starts over.
        busy = 0;
        const int total = sqlite3_backup_pagecount(backup.get());
        if (rc == SQLITE_DONE) {
            // Set before the last progress call, so that the caller knows the destination is
            // already replaced even if that call throws.
            if (complete)
                *complete = true;
            step(total, total);
            return;
        }
        // With 3000 pages, the first batch leaves 1976 and reports 1024, the second reports 2048;
        // the third ends the copy and reports 3000 above.
        step(total - sqlite3_backup_remaining(backup.get()), total);
    }
}

bool passes_integrity_check(const QString &path)
{
    try {
        const OwnConnection db = open_own_connection(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK)
            return false;
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> check(raw, sqlite3_finalize);
        if (sqlite3_step(check.get()) != SQLITE_ROW)
            return false;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0));
        // A sound file gives the single row "ok"; problems come as other text, possibly over
        // several rows, so the end of the rows is checked too.
        return text && std::string(text) == "ok" && sqlite3_step(check.get()) == SQLITE_DONE;
    } catch (const std::exception &) {
        return false;
    }
}

// The name must match in case as well, and a view of that name doesn't count. SQLite opens a file
// without reading it, so one that is no database fails at the prepare.
bool holds_table(const QString &path, const char *table)
{
    try {
        const OwnConnection db = open_own_connection(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db.get(),
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                               &raw, nullptr) != SQLITE_OK)
            return false; // not a database, or an unreadable one
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> query(raw, sqlite3_finalize);
        sqlite3_bind_text(query.get(), 1, table, -1, SQLITE_TRANSIENT);
        return sqlite3_step(query.get()) == SQLITE_ROW;
    } catch (const std::exception &) {
        return false;
    }
}
