#pragma once

// The shop's tables between a server shared by several tills and a SQLite file laid out as a
// one-till shop's pos.db: what a backup holds, what a restore loads, and how a shop moves from
// its file onto a server. Each call works through connections of its own, so it may run on
// another thread; the server is the one database_server_setting() names.

#include <QString>
#include <QStringList>

#include <functional>

// Writes every table of the server into a new SQLite file at `destination` (created; it must
// not hold tables yet), as of one moment, in one transaction: the file holds all of it or
// nothing. Calls `step(done, total)` before the first table (0, total) and after each. Throws
// DbError.
void export_snapshot(const QString &destination, const std::function<void(int, int)> &step);

// Copies every picture the server keeps into `folder` (a till's product_images, made when
// missing), fetching only those the folder lacks or holds with another size, one at a time.
// Returns their paths relative to the folder, in name order. A name that would lead outside
// the folder is left out. Throws DbError, or std::runtime_error when a file cannot be written.
QStringList copy_server_pictures(const QString &folder);

// Replaces every table of the server with the rows of the SQLite file `source` (ids kept, and
// each table's numbering continued after its highest id), and, when the folder `pictures`
// exists, the server's pictures with the files under it; in one transaction that holds the
// writers' lock: every till sees the old rows or the new ones, never a mix. Columns the file
// lacks (an older program's) stay empty. At the commit every other till running on the server
// is told that the shop was restored (SharedChanges), and `*complete` turns true. Calls
// `step(done, total)` as export_snapshot does. Throws DbError, or std::runtime_error when a
// picture cannot be read.
void import_snapshot(const QString &source, const QString &pictures,
                     const std::function<void(int, int)> &step, bool *complete = nullptr);
