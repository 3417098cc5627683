#pragma once

// The SQLite side of the process connection: for the database code itself (and for tests that
// play another program or break the file on purpose). Nothing above core/database includes it.

#include "core/database/connection.h"

#include <QString>

#include <memory>
#include <string>

namespace SQLite
{
class Database;
} // namespace SQLite
struct sqlite3;

// SQLite's failure `rc` on this connection (null: none was opened) as DbError, with SQLite's
// own text.
[[noreturn]] void throw_sqlite_error(sqlite3 *db, int rc);

// A connection of its own to the database file at `path` (SQLITE_OPEN_* flags), closed with
// its owner. Throws DbError.
using OwnConnection = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>;
OwnConnection open_own_connection(const QString &path, int flags);

// The most memory (KiB) the connection keeps read pages in; SQLite's own default is 2 MB.
inline constexpr int DB_PAGE_CACHE_KIB = 64 * 1024;

// The one process-wide connection when the shop's data is in pos.db (sqlite_engine.h), opened
// on first use; it belongs to the UI thread and takes no locks of its own: another thread opens
// a connection of its own. Throws DbError when the shop's data is on a server.
SQLite::Database &db_connection();

// Runs one or more statements that return no rows on this connection; the rows the last one
// changed. Throws DbError.
int exec_sql(sqlite3 *db, const std::string &sql);
