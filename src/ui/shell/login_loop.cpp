/*
 * Runs the program from login to exit and reports starts that cannot go ahead. Each round of the
 * loop shows a login dialog, then runs a main window in the application's event loop. After a
 * logout another round follows; otherwise the status 0 is returned. Both refusals go through one
 * helper that prints the text, shows it in a box and returns 1.
 */
#include "ui/shell/login_loop.h"

#include "core/theme_prefs.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int run_application(bool first_admin_created)
{
    // The loop decides when the program ends: closing a window must not end it on its own,
    // or a logout would end the program too.
    QApplication::setQuitOnLastWindowClosed(false);
    apply_stylesheet(get_theme_mode());
    if (first_admin_created)
        prompter().information(nullptr, u"First-Time Setup"_s,
                               u"An Admin account has been created.\n\nPlease log in and set a "
                               "permanent PIN (or create named user accounts) under Users & "
                               "Permissions."_s);
    for (;;) {
        std::optional<User> user;
        {
            // The inner scope destroys the dialog before the main window is built, so the user is
            // copied out first.
            LoginDialog login;
            if (prompter().exec(login) != QDialog::Accepted || !login.logged_in_user)
                return 0;
            user = login.logged_in_user;
        }
        // A logout and a plain close both end exec() with 0, so only this flag tells them apart.
        // It is declared before the window because the callback refers to it.
        bool logged_out = false;
        auto window = std::make_unique<MainWindow>(*user, [&logged_out] {
            logged_out = true;
            QCoreApplication::exit(0);
        });
        window->show();
        QApplication::exec();
        if (!logged_out)
            return 0;
    }
}

QString already_running_text(const QString &app_dir)
{
    return u"The program is already running in this folder:\n%1\n\nSwitch to its window "
           "instead of starting it again."_s.arg(QDir::toNativeSeparators(app_dir));
}

QString startup_failure_text(const QString &error) { return u"Start-up failed: "_s + error; }

namespace {
int refuse_start(const QString &title, const QString &text)
{
    // Also on the console, for a start from a terminal or a script.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Flushed before the box opens, so the text does not wait until the box is closed.
    std::fflush(stderr);
    prompter().critical(nullptr, title, text);
    return 1;
}
} // namespace

int report_already_running(const QString &app_dir)
{
    return refuse_start(u"Already Running"_s, already_running_text(app_dir));
}

int report_startup_failure(const QString &error)
{
    return refuse_start(u"Start-up Failed"_s, startup_failure_text(error));
}
