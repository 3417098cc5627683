#pragma once

// Whole database files, each through a connection of its own (never the process connection), so
// that a backup or a restore may run on another thread: one file copied into another as of one
// moment, and the checks a file taken from a backup must pass.

#include <QString>

#include <functional>

// Copies every page of the database file `source` into the file `destination` (created when
// missing) with the engine's online backup, a batch of pages per step, calling `step(done,
// total)` before the first batch (0, 0) and after each. The destination is written in one
// transaction that commits only with the last page: an error or an exception thrown by `step`
// before that rolls it back, leaving the destination as it was; `*complete` turns true at that
// commit. A change to the source by another connection restarts the copy, so the result is the
// source as of one moment. Each connection waits up to `busy_ms` for a lock; a copy kept from
// going on by another connection for ten seconds fails with "database is locked". Throws
// DbError.
void copy_database_file(const QString &destination, const QString &source, int busy_ms,
                        const std::function<void(int done, int total)> &step,
                        bool *complete = nullptr);

// The engine's own check of every page and index of the file: "ok" and nothing else. False
// for a file that is no database or cannot be read.
bool passes_integrity_check(const QString &path);

// Whether the file is a database holding a table of this name.
bool holds_table(const QString &path, const char *table);
