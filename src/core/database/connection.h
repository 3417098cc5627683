#pragma once

// The database the program works on, as every part of it may name it: where it lives, how long
// a call waits for another connection, and the process connection's lifetime. What only the
// engine's own code needs is in sqlite_connection.h.

#include <QString>

#include <cstdint>
#include <string>

class Statement;

// The full path of pos.db in the application folder.
QString DB_PATH();

// The engine that keeps the shop's data.
enum class EngineKind { Sqlite, Postgres };

// The environment variable, and the file in the application folder, that point a till at a
// PostgreSQL server shared with other tills: a libpq connection string or a service name.
inline constexpr const char *DATABASE_ENV = "LARKSPAN_POS_DATABASE";
inline constexpr const char *DATABASE_CONF = "database.conf";

// Where this till keeps the shop's data: the value of LARKSPAN_POS_DATABASE when it is set and
// not blank, otherwise the first line of database.conf in the application folder that is
// neither blank nor a comment (#), trimmed. Empty: pos.db beside the program.
QString database_server_setting();

// Whether the shop's data is on a shared server rather than in pos.db (read once per opening
// of the connection, so a test may change it between connections).
bool database_is_shared();

// A mark that tells this running copy of the program from every other, on any computer.
const std::string &program_mark();

// The environment variable that names this till among those sharing a server.
inline constexpr const char *TILL_NAME_ENV = "LARKSPAN_POS_TILL";

// This till's name: LARKSPAN_POS_TILL when set and not blank (trimmed), else the computer's
// host name.
QString till_name();

// How long a statement waits for another connection's lock (a backup, a tool reading the
// file) before it fails with "database is locked".
inline constexpr int DB_BUSY_TIMEOUT_MS = 5000;

// The number of the process connection, opening it when closed: it changes every time the
// connection is opened anew, so that what is kept per connection (temporary tables and
// triggers, caches of what it read) knows to start over.
uint64_t db_connection_serial();

// A prepared statement kept with the connection for hot, single-row reads, reset and with its
// bindings cleared. It must not be used re-entrantly. Dropped when the connection closes.
Statement &cached_statement(const char *sql);

// Closes the process connection (before a restore replaces the file, or when tests move the
// application folder). The next use opens it again. No session may be alive.
void close_db_connection();
