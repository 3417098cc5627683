#pragma once

#include "app/command_line.h"

#include <QTextStream>

// Runs --backup or --backup-dir without any window: the same archive as the Backup & Restore
// screen, read through SQLite's online backup, so the program may be open on the same folder
// meanwhile (the one-copy-per-folder lock is never taken). Prints the archive's path on `out`,
// or the reason on `err`. Returns the exit status: 0 when done, 1 otherwise.
int run_backup_command(const CommandLine &line, QTextStream &out, QTextStream &err);

// Runs --move-to-server: this folder's shop copied into the empty database the connection names
// (the tables created there, then every row in one transaction), and database.conf written so
// that the program works on the server from its next start. The program must not be running on
// this folder meanwhile. Prints what was done on `out`, or the reason on `err`. Returns 0 when
// done, 1 otherwise (nothing is written to database.conf then).
int run_move_to_server(const CommandLine &line, QTextStream &out, QTextStream &err);
