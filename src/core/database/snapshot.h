#pragma once

// The shop's tables between a server shared by several tills and a SQLite file laid out as a
// one-till shop's pos.db: what a backup holds, what a restore loads, and how a shop moves from
// its file onto a server. Each call works through connections of its own, so it may run on
// another thread; the server is the one database_server_setting() names.

#include <QString>

#include <functional>

// Writes every table of the server into a new SQLite file at `destination` (created; it must
// not hold tables yet), as of one moment, in one transaction: the file holds all of it or
// nothing. Calls `step(done, total)` before the first table (0, total) and after each. Throws
// DbError.
void export_snapshot(const QString &destination, const std::function<void(int, int)> &step);

// Replaces every table of the server with the rows of the SQLite file `source` (ids kept, and
// each table's numbering continued after its highest id), in one transaction that holds the
// writers' lock: every till sees the old rows or the new ones, never a mix. Columns the file
// lacks (an older program's) stay empty. `*complete` turns true at the commit. Calls
// `step(done, total)` as export_snapshot does. Throws DbError.
void import_snapshot(const QString &source, const std::function<void(int, int)> &step,
                     bool *complete = nullptr);
