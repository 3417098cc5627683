#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace SQLite
{
class Database;
} // namespace SQLite
struct sqlite3;
class Statement;

// The full path of pos.db in the application folder.
QString DB_PATH();

// How long a statement waits for another connection's lock (a backup, a tool reading the
// file) before it fails with "database is locked".
inline constexpr int DB_BUSY_TIMEOUT_MS = 5000;

// The most memory (KiB) the connection keeps read pages in; SQLite's own default is 2 MB.
inline constexpr int DB_PAGE_CACHE_KIB = 64 * 1024;

// The one process-wide connection, opened on first use with SQLite's defaults (rollback
// journal, foreign keys not enforced) and a busy timeout of DB_BUSY_TIMEOUT_MS; the only
// setting changed is the page cache, to DB_PAGE_CACHE_KIB. It belongs to the UI thread and
// takes no locks of its own: another thread opens a connection of its own.
SQLite::Database &db_connection();

// The number of the process connection, opening it when closed: it changes every time the
// connection is opened anew, so that what is kept per connection (temporary tables and
// triggers, caches of what it read) knows to start over.
uint64_t db_connection_serial();

// A prepared statement kept with the connection for hot, single-row reads, reset and with its
// bindings cleared. It must not be used re-entrantly. Dropped when the connection closes.
Statement &cached_statement(const char *sql);

// A statement prepared on this connection. Throws DbError.
Statement prepare_statement(sqlite3 *db, const std::string &sql);

// Runs one or more statements that return no rows on this connection; the rows the last one
// changed. Throws DbError.
int exec_sql(sqlite3 *db, const std::string &sql);

// Closes the process connection (before a restore replaces the file, or when tests move the
// application folder). The next use opens it again. No session may be alive.
void close_db_connection();
