#pragma once

#include <QString>

namespace SQLite {
class Database;
class Statement;
}

// The full path of pos.db in the application folder.
QString DB_PATH();

// How long a statement waits for another connection's lock (a backup, a tool reading the
// file) before it fails with "database is locked".
inline constexpr int DB_BUSY_TIMEOUT_MS = 5000;

// The one process-wide connection, opened on first use with SQLite's defaults (rollback
// journal, foreign keys not enforced, no pragmas) and a busy timeout of DB_BUSY_TIMEOUT_MS.
SQLite::Database &db_connection();

// A prepared statement kept with the connection for hot, single-row reads, reset and with its
// bindings cleared. It must not be used re-entrantly. Dropped when the connection closes.
SQLite::Statement &cached_statement(const char *sql);

// Closes the process connection (before a restore replaces the file, or when tests move the
// application folder). The next use opens it again. No session may be alive.
void close_db_connection();
