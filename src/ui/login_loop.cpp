#include "ui/login_loop.h"

#include "core/theme_prefs.h"
#include "ui/login_dialog.h"
#include "ui/main_window.h"
#include "ui/prompter.h"
#include "ui/theme.h"

#include <QApplication>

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
            LoginDialog login;
            if (prompter().exec(login) != QDialog::Accepted || !login.logged_in_user)
                return 0;
            user = login.logged_in_user;
        }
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
