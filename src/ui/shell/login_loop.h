#pragma once

#include <QString>

// Start-up from the application object on: applies the stored theme, shows the one-time
// "First-Time Setup" notice when the first administrator was just created, then runs the login
// loop (login dialog, main window, back to login after a logout). Returns the exit status.
int run_application(bool first_admin_created);

// The texts of the two start-up refusals, as shown in their boxes and printed to stderr.
QString already_running_text(const QString &app_dir);
QString startup_failure_text(const QString &error);

// A second copy of the program in a folder the first copy has: says so in a critical box and
// returns the exit status 1. Nothing else is touched.
int report_already_running(const QString &app_dir);

// A start-up step before any window failed (a damaged or unreadable pos.db, a folder that cannot
// be written): the error goes to stderr and into a critical box, and the exit status is 1.
int report_startup_failure(const QString &error);
