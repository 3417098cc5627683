#include "app/backup_command.h"
#include "app/command_line.h"
#include "core/app_paths.h"
#include "core/database/schema.h"
#include "core/instance_lock.h"
#include "core/permissions.h"
#include "services/admin/backup_service.h"
#include "services/admin/users.h"
#include "ui/shell/database_preparation.h"
#include "ui/shell/login_loop.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>

namespace
{

// The command line is read before any application object exists: options that need no window
// never load a window system.
QStringList arguments_after_name(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int run_without_window(int argc, char *argv[], const CommandLine &line)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (line.mode) {
    case CommandLine::Mode::Help:
        out << usage_text();
        return 0;
    case CommandLine::Mode::Version:
        out << version_text();
        return 0;
    case CommandLine::Mode::Invalid:
        err << QStringLiteral("larkspan-pos: ") << line.error << Qt::endl
            << QStringLiteral("Try 'larkspan-pos --help' for the options.") << Qt::endl;
        return USAGE_EXIT_CODE;
    case CommandLine::Mode::MoveToServer: {
        QCoreApplication app(argc, argv);
        return run_move_to_server(line, out, err);
    }
    default: {
        QCoreApplication app(argc, argv);
        return run_backup_command(line, out, err);
    }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine line = parse_command_line(arguments_after_name(argc, argv));
    if (line.mode != CommandLine::Mode::Run)
        return run_without_window(argc, argv, line);

    // An installation that keeps the data elsewhere has the folder made on the first start.
    std::optional<QString> failure;
    if (const QString error = ensure_app_dir(); !error.isEmpty())
        failure = error;

    // One copy of the program per folder, taken before pos.db is touched. The lock lives until
    // the process ends.
    InstanceLock lock;
    bool second_copy = false;
    if (!failure) {
        second_copy = !lock.acquire(instance_lock_path()) && lock.error().isEmpty();
        if (!second_copy && !lock.held())
            failure = lock.error();
    }

    // The application object exists from here on, so a refusal can be shown in a box, and a
    // long first preparation of the database in a window.
    QApplication app(argc, argv);
    // Desktops match the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("larkspan-pos"));
    bool created = false;
    if (!second_copy && !failure) {
        try {
            // What a backup or restore killed part-way left: copies of the data, half archives.
            remove_backup_leftovers();
            prepare_database();
            init_db();
            seed_permissions();
            created = ensure_first_admin();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (second_copy)
        return report_already_running(get_app_dir());
    if (failure)
        return report_startup_failure(*failure);
    return run_application(created);
}
