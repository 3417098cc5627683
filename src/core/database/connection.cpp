#include "core/database/sqlite_connection.h"

#include "core/app_paths.h"
#include "core/currency.h"

#include "core/database/statement.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace
{
// The connection and its cached statements live together, so that the statements are always
// finalised before the connection closes, also at program exit.
struct Connection {
    std::unique_ptr<SQLite::Database> db;
    uint64_t serial = 0; // raised at every opening
    std::map<std::string, std::unique_ptr<Statement>> statements;

    ~Connection() { close(); }
    void close()
    {
        statements.clear();
        db.reset();
    }
};

Connection &connection()
{
    static Connection c;
    return c;
}

std::unique_ptr<SQLite::Database> &connection_slot()
{
    return connection().db;
}

std::map<std::string, std::unique_ptr<Statement>> &statement_cache()
{
    return connection().statements;
}
} // namespace

QString DB_PATH()
{
    return app_path(u"pos.db"_s);
}

SQLite::Database &db_connection()
{
    auto &slot = connection_slot();
    if (!slot) {
        // Only the UI thread uses this connection (a backup's worker opens its own), so it
        // needs none of SQLite's per-call locking: reading 100,000 rows of ten columns would
        // otherwise take and release a lock a million times.
        try {
            slot = std::make_unique<SQLite::Database>(DB_PATH().toStdString(),
                                                      SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                                          SQLite::OPEN_NOMUTEX,
                                                      DB_BUSY_TIMEOUT_MS);
        } catch (const SQLite::Exception &e) {
            throw DbError(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
        }
        // Pages read stay in the connection's memory up to this size (in KiB), instead of
        // SQLite's 2 MB: a report over a year of sales reads the same index and catalogue pages
        // many times. Memory only; nothing about how the file is written changes.
        exec_sql(slot->getHandle(), "PRAGMA cache_size = -" + std::to_string(DB_PAGE_CACHE_KIB));
        ++connection().serial;
    }
    return *slot;
}

uint64_t db_connection_serial()
{
    db_connection();
    return connection().serial;
}

Statement &cached_statement(const char *sql)
{
    auto &slot = statement_cache()[sql];
    if (!slot)
        slot = std::make_unique<Statement>(prepare_statement(db_connection().getHandle(), sql));
    slot->reset();
    slot->clearBindings();
    return *slot;
}

void throw_sqlite_error(sqlite3 *db, int rc)
{
    throw DbError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc,
                  db ? sqlite3_extended_errcode(db) : rc);
}

OwnConnection open_own_connection(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    OwnConnection connection(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throw_sqlite_error(db, rc);
    return connection;
}

int exec_sql(sqlite3 *db, const std::string &sql)
{
    if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throw_sqlite_error(db, rc);
    return sqlite3_changes(db);
}

void close_db_connection()
{
    connection().close();
    forget_currency_symbol(); // the next file may hold another store profile
}
