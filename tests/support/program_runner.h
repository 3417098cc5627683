#pragma once

// Running the real program as a process: the built executable, or the launcher a package
// installed. Its window runs on the offscreen platform and is ended by the test.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

struct ProgramResult {
    int exit_code = -1;
    bool finished = false; // exited on its own (not crashed, not timed out)
    QString out;
    QString err;
};

// Runs the program to its end with these arguments and environment.
ProgramResult run_program(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &env);

// The environment of the test without what would choose a window system or an application
// folder: no DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, LARKSPAN_POS_HOME, XDG_DATA_HOME.
QProcessEnvironment bare_environment();

// True once the program has set up pos.db at `db_path` (tables, permissions, first admin).
bool store_ready(const QString &db_path);

// Starts the program without options on the offscreen platform and waits until it has set up
// its store at `db_path`; it then waits at its first window until ended with end_program.
// Null, with a failure added, when it did not get there.
std::unique_ptr<QProcess> start_window(const QString &program, QProcessEnvironment env,
                                       const QString &db_path);
void end_program(QProcess &p);

// The path of the launcher an installed package put on the PATH, when the test run was asked
// to check the installed package (POS_TEST_INSTALLED=1); empty otherwise.
QString installed_launcher();
