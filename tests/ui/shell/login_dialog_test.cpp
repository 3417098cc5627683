/*
 * Drives the login dialog as a person would, through its user list and its on-screen pad, against
 * accounts stored in the fixture's database. The accounts come first in these tests, because the
 * dialog offers the users it finds when it is built. A test then selects a user, presses pad keys
 * and reads the outcome from the PIN display, the prompts the fixture recorded, the dialog's
 * result and logged_in_user. Deactivating a user goes through a committed session, so that the
 * dialog's own read sees the change.
 */
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "ui/shell/login_dialog.h"
#include "ui/widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// In keys, a digit extends the PIN, C empties it and E submits it, so "1234E" is one whole login
// attempt.
void press(LoginDialog &dialog, const QString &keys) { press_pad(&dialog, keys); }

// Selects by id, since two users may share a name. A failed ASSERT_GE leaves just this helper: the
// calling test goes on with whatever user was selected before.
void select_user(LoginDialog &dialog, int64_t id)
{
    // int64_t is long on some platforms and long long on others; naming qlonglong fixes the type
    // held in the QVariant.
    const int index = dialog.user_list()->findData(QVariant::fromValue<qlonglong>(id));
    ASSERT_GE(index, 0);
    dialog.user_list()->setCurrentIndex(index);
}
} // namespace

class LoginDialogTest : public UiTest {};

TEST_F(LoginDialogTest, LayoutAndActiveUsersInByteOrder)
{
    make_user(u"bob"_s, u"cashier"_s, {});
    make_user(u"Zed"_s, u"cashier"_s, {});
    make_user(u"Amy"_s, u"admin"_s, {});
    const User carl = make_user(u"Carl"_s, u"cashier"_s, {});
    {
        // Committed before the dialog is built, so Carl is already inactive when the list is read.
        auto s = get_session();
        s.exec("UPDATE users SET is_active = 0 WHERE name = 'Carl'");
        s.commit();
    }
    (void)carl;
    LoginDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Larkspan POS Login"_s);
    EXPECT_EQ(dialog.minimumSize(), QSize(340, 560));
    EXPECT_EQ(dialog.maximumSize(), QSize(340, 560));
    QStringList names;
    for (int i = 0; i < dialog.user_list()->count(); ++i)
        names << dialog.user_list()->itemText(i);
    // Byte order puts capitals first: Z is 0x5A and b is 0x62, so Zed precedes bob. An order that
    // ignores case would give Amy, bob, Zed. Carl is absent because he is inactive.
    EXPECT_EQ(names, (QStringList{u"Amy"_s, u"Zed"_s, u"bob"_s}));
    EXPECT_EQ(dialog.user_list()->currentIndex(), 0);
    EXPECT_TRUE(dialog.pin_display()->isReadOnly());
    EXPECT_EQ(dialog.pin_display()->echoMode(), QLineEdit::Password);
    // Ten digits, C and E make twelve. findChildren searches the whole tree, so one more push
    // button anywhere in the dialog fails this.
    EXPECT_EQ(dialog.findChildren<QPushButton *>().size(), 12);
}

// Users of the same name are listed in the order they were created.
TEST_F(LoginDialogTest, SameNamedUsersAreListedInCreationOrder)
{
    const User first = make_user(u"Sam"_s, u"cashier"_s, {});
    const User other = make_user(u"Amy"_s, u"admin"_s, {});
    const User second = make_user(u"Sam"_s, u"manager"_s, {});
    const User third = make_user(u"Sam"_s, u"cashier"_s, {});
    LoginDialog dialog;
    std::vector<qlonglong> ids;
    for (int i = 0; i < dialog.user_list()->count(); ++i)
        ids.push_back(dialog.user_list()->itemData(i).toLongLong());
    // Amy comes first by name although she was created second. The three Sams have the roles
    // cashier, manager, cashier, so breaking the tie by role would put third next to first and
    // fail.
    EXPECT_EQ(ids, (std::vector<qlonglong>{other.id, first.id, second.id, third.id}));
}

TEST_F(LoginDialogTest, PadEditsThePinOnly)
{
    make_user(u"Amy"_s, u"admin"_s, {});
    LoginDialog dialog;
    press(dialog, u"555555555"_s);
    EXPECT_EQ(dialog.pin_display()->text(), u"55555555"_s); // the ninth digit is ignored
    press(dialog, u"C"_s);
    EXPECT_EQ(dialog.pin_display()->text(), u""_s);
    press(dialog, u"C"_s);
    EXPECT_EQ(dialog.pin_display()->text(), u""_s);
    // Typing on the keyboard does not reach the display.
    dialog.show();
    // Return is tried as well because a dialog can hand it to a default button. Submitting with an
    // empty PIN would record an "Enter PIN" prompt, so the empty call list shows that nothing was
    // submitted.
    QTest::keyClicks(&dialog, u"123"_s);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.pin_display()->text(), u""_s);
    EXPECT_TRUE(prompts.calls.empty());
    // Rejected is also the result a QDialog starts with, so this says that it was not accepted,
    // not that it was dismissed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(LoginDialogTest, RefusalsShowTheirMessages)
{
    {
        LoginDialog empty;
        // A digit goes in before E, so the refusal is about the missing users and not about an
        // empty PIN.
        press(empty, u"1E"_s);
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.last().kind, u"warning"_s);
        EXPECT_EQ(prompts.last().title, u"No Users"_s);
        EXPECT_EQ(prompts.last().text, u"No active user accounts exist yet."_s);
    }
    const User amy = make_user(u"Amy"_s, u"admin"_s, {}, u"1234"_s);
    const User ben = make_user(u"Ben"_s, u"cashier"_s, {}, u"9999"_s);
    LoginDialog dialog;
    select_user(dialog, ben.id);
    press(dialog, u"E"_s);
    EXPECT_EQ(prompts.last().title, u"Enter PIN"_s);
    EXPECT_EQ(prompts.last().text, u"Enter your PIN."_s);

    press(dialog, u"1234E"_s); // Amy's PIN, typed for Ben
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Login Failed"_s);
    EXPECT_EQ(prompts.last().text, u"Incorrect PIN for this user. Try again."_s);
    // After a refusal the PIN is emptied but the chosen user stays, so the next attempt needs just
    // the digits.
    EXPECT_EQ(dialog.pin_display()->text(), u""_s);
    EXPECT_EQ(dialog.user_list()->currentData().toLongLong(), ben.id);
    EXPECT_FALSE(dialog.logged_in_user);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    (void)amy;
}

TEST_F(LoginDialogTest, CorrectPinAcceptsWithThatUser)
{
    const User first = make_user(u"Sam"_s, u"cashier"_s, {}, u"1111"_s);
    const User second = make_user(u"Sam"_s, u"manager"_s, {}, u"2222"_s);
    // Both accounts are called Sam, so a login that looked the user up by name could accept the
    // wrong PIN or return the wrong account. The refused attempt must also clear the display:
    // otherwise the first round would submit 22221111 instead of 1111.
    for (const User &who : {first, second}) {
        LoginDialog dialog;
        select_user(dialog, who.id);
        press(dialog, (who.id == first.id ? u"2222E"_s : u"1111E"_s)); // the other Sam's PIN
        EXPECT_FALSE(dialog.logged_in_user);
        press(dialog, (who.id == first.id ? u"1111E"_s : u"2222E"_s));
        ASSERT_TRUE(dialog.logged_in_user);
        EXPECT_EQ(dialog.logged_in_user->id, who.id);
        EXPECT_EQ(dialog.logged_in_user->role, who.role);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(LoginDialogTest, UserDeactivatedAfterTheListWasReadCannotLogIn)
{
    const User amy = make_user(u"Amy"_s, u"admin"_s, {}, u"1234"_s);
    LoginDialog dialog;
    {
        auto s = get_session();
        s.exec("UPDATE users SET is_active = 0");
        s.commit();
    }
    // Amy is still in the list, which was read before the update, so the selection succeeds and
    // the refusal has to come from a fresh check at submission.
    select_user(dialog, amy.id);
    press(dialog, u"1234E"_s);
    EXPECT_EQ(prompts.last().title, u"Login Failed"_s);
    EXPECT_FALSE(dialog.logged_in_user);
}

TEST_F(LoginDialogTest, KeepsItsDarkLookInTheLightTheme)
{
    // Two users are needed: row 0 is the selected entry and row 1 an unselected one.
    make_user(u"Amy"_s, u"admin"_s, {});
    make_user(u"Ben"_s, u"cashier"_s, {});
    apply_stylesheet(u"light"_s);
    LoginDialog dialog;
    dialog.show();
    dialog.user_list()->showPopup();
    QAbstractItemView *list = dialog.user_list()->view();
    QCoreApplication::processEvents();
    // Pixels are read six from the right edge, beyond the short names, so that they hit the row's
    // background and not its text.
    const QImage img = list->viewport()->grab().toImage();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // The selected entry and the others on the dialog's own colours, not the light theme's.
    EXPECT_EQ(img.pixelColor(img.width() - 6, first.center().y()).name(),
              u"#2c3a4d"_s);
    EXPECT_EQ(img.pixelColor(img.width() - 6, second.center().y()).name(),
              u"#1f2a3a"_s);
    dialog.user_list()->hidePopup();
    EXPECT_EQ(dialog.grab().toImage().pixelColor(5, 5).name(), u"#161f2b"_s);
    // The style sheet belongs to the application, not to the dialog, and would carry over into
    // later tests.
    qApp->setStyleSheet(QString());
}
