/*
 * Runs the whole cycle of login, main window and logout through run_application, with scripted
 * handlers in place of the person. Accounts and handlers must be ready before that call, because
 * it returns only once a login is dismissed or the main window is closed. The handlers in
 * prompts.dialogs are used up in order, one for each login dialog. A handler that logs in also
 * leaves a timer behind, which acts on the main window once that is open.
 */
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "core/theme_prefs.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/login_loop.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The visibility test passes over a window that was closed but not yet destroyed, so a second
// login finds its own window. Returns null when none is open.
MainWindow *open_main_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<MainWindow *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// A login-dialog handler that logs `name` in with `pin`, then, once the main window runs,
// records its title and ends it with `finish`.
std::function<void(QDialog &)> login_then(const QString &name, const QString &pin,
                                          QStringList *titles,
                                          std::function<void(MainWindow &)> finish)
{
    // Captured by copy, because the handler runs long after login_then has returned. titles is
    // copied as a pointer, so the list itself must outlive run_application.
    return [=](QDialog &d) {
        auto *combo = d.findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(name));
        press_pad(&d, pin + u"E"_s);
        ASSERT_EQ(d.result(), QDialog::Accepted);
        // The main window does not exist while the login handler is still running. A zero timer
        // waits for the event loop to turn again, by which time the window is up.
        QTimer::singleShot(0, [=] {
            MainWindow *w = open_main_window();
            ASSERT_NE(w, nullptr);
            titles->append(w->windowTitle());
            finish(*w);
        });
    };
}

// The two endings differ in what follows: a logout leads back to the login dialog, while a plain
// close ends run_application.
void click_logout(MainWindow &w) { find_button(&w, u"Logout"_s)->click(); }
void close_window(MainWindow &w) { w.close(); }

} // namespace

class LoginLoopTest : public UiTest {};

TEST_F(LoginLoopTest, FirstStartNoticeThenLoginLogoutAndDismiss)
{
    make_user(u"Admin"_s, u"admin"_s, {}, default_admin_pin());
    make_user(u"Zoe"_s, u"cashier"_s, {}, u"4321"_s);
    QStringList titles;
    prompts.dialogs.push_back(login_then(u"Admin"_s, default_admin_pin(), &titles, click_logout));
    prompts.dialogs.push_back(login_then(u"Zoe"_s, u"4321"_s, &titles, click_logout));
    prompts.dialogs.push_back([](QDialog &d) { d.reject(); }); // Escape at the login

    // With true the first-start notice precedes the login; the tests below pass false and get
    // none. One notice and three login dialogs make the four calls checked next.
    EXPECT_EQ(run_application(true), 0);

    ASSERT_EQ(prompts.calls.size(), 4u);
    EXPECT_EQ(prompts.calls[0].kind, u"information"_s);
    EXPECT_EQ(prompts.calls[0].title, u"First-Time Setup"_s);
    EXPECT_EQ(prompts.calls[0].text,
              u"An Admin account has been created.\n\nPlease log in and set a permanent PIN (or "
              "create named user accounts) under Users & Permissions."_s);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(prompts.calls[i].kind, u"exec"_s);
        EXPECT_EQ(prompts.calls[i].title, u"Larkspan POS Login"_s);
    }
    // Each login got a window of its own user.
    EXPECT_EQ(titles, (QStringList{u"Larkspan POS \u2014 POS \u2014 Admin (Admin)"_s,
                                   u"Larkspan POS \u2014 POS \u2014 Zoe (Cashier)"_s}));
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(LoginLoopTest, ClosingTheMainWindowEndsTheProgram)
{
    make_user(u"Zoe"_s, u"cashier"_s, {}, u"4321"_s);
    QStringList titles;
    prompts.dialogs.push_back(login_then(u"Zoe"_s, u"4321"_s, &titles, close_window));
    EXPECT_EQ(run_application(false), 0);
    // No notice, one login, no second login after the close.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, u"exec"_s);
    EXPECT_EQ(titles.size(), 1);
}

TEST_F(LoginLoopTest, StoredThemeIsAppliedBeforeTheLogin)
{
    struct Case {
        QString stored; // empty: no settings row
        const QString *sheet;
    };
    // The case without a stored mode must come first: set_theme_mode leaves its value stored, and
    // nothing here removes it between rounds.
    const Case cases[] = {
        {QString(), &DARK_STYLESHEET},
        {u"light"_s, &LIGHT_STYLESHEET},
        {u"dark"_s, &DARK_STYLESHEET},
    };
    for (const Case &c : cases) {
        if (!c.stored.isEmpty())
            set_theme_mode(c.stored);
        QString applied;
        // The sheet is read while the login is open, which proves that it was set beforehand.
        // Rejecting the dialog then ends the run without a main window.
        prompts.dialogs.push_back([&applied](QDialog &d) {
            applied = qApp->styleSheet();
            d.reject();
        });
        EXPECT_EQ(run_application(false), 0);
        EXPECT_EQ(applied, *c.sheet) << c.stored.toStdString();
    }
    qApp->setStyleSheet(QString());
}
