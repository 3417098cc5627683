/*
 * Checks the main window's frame: which screen a user lands on, what the sidebar offers, how
 * screens are swapped and how the window ends. A user is created with a role and a list of
 * permission codes, and the window is built from that user, a logout callback and a list of screen
 * entries. Choosing an entry calls its factory for a new widget, which takes the place of the
 * current screen. The tests mostly use plain labels as screens, so the text of the current label
 * tells which one is open; the focus test uses the real entries. Prompts and dialogs go to the
 * fixture, which records them and runs the queued handlers.
 */
#include "support/ui_fixture.h"

#include "core/database/shared_changes.h"
#include "core/permissions.h"
#include "ui/shell/about_dialog.h"
#include "ui/register/sale_window.h"
#include "ui/shell/main_window.h"
#include "ui/shell/screen_entries.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Twelve test screens in sidebar order; each is a label naming its entry.
QList<ScreenEntry> all_entries(QString *fail_label = nullptr)
{
    // Each entry has a permission code of its own, so a user sees as many entries as the codes
    // they hold from this table.
    const std::vector<std::pair<QString, QString>> table = {
        {u"Sale (POS)"_s, u"sales.create"_s},
        {u"Returns"_s, u"returns.process"_s},
        {u"Inventory"_s, u"inventory.view"_s},
        {u"Barcode Stickers"_s, u"inventory.manage"_s},
        {u"Suppliers"_s, u"suppliers.manage"_s},
        {u"Customers"_s, u"customers.manage"_s},
        {u"Purchase Orders"_s, u"purchase_orders.manage"_s},
        {u"Purchase Returns"_s, u"purchase_returns.manage"_s},
        {u"Reports"_s, u"reports.view"_s},
        {u"Store Setup"_s, u"store.manage"_s},
        {u"Backup & Restore"_s, u"backup.manage"_s},
        {u"Users & Permissions"_s, u"users.manage"_s},
    };
    QList<ScreenEntry> entries;
    for (const auto &[label, code] : table) {
        // fail_label is kept as a pointer and read when the screen is built, so the string must
        // outlive the window. With the default null no screen fails.
        entries.append({label, code, [label, fail_label](const User &, const SidebarToggle &) {
                            if (fail_label && *fail_label == label)
                                throw std::runtime_error("database is locked");
                            return static_cast<QWidget *>(new QLabel(label));
                        }});
    }
    return entries;
}

// Works only with the label screens of all_entries. Without a screen, or with a real one, it gives
// an empty string.
QString shown(const MainWindow &w)
{
    auto *label = qobject_cast<QLabel *>(w.current_screen());
    return label ? label->text() : QString();
}

QStringList nav_labels(const MainWindow &w) { return w.nav_labels(); }

// A sidebar button by its entry label, or another button by its caption.
QPushButton *button(const MainWindow &w, const QString &text)
{
    // Compared by the label property, because the caption has its ampersands doubled: "Backup &
    // Restore" is captioned "Backup && Restore". Logout and About Us are not among nav_buttons and
    // are found by the fall-back below.
    for (QPushButton *b : w.nav_buttons())
        if (b->property("label").toString() == text)
            return b;
    return find_button(&w, text);
}

} // namespace

class MainWindowTest : public UiTest {};

TEST_F(MainWindowTest, LandingRuleAndSidebar)
{
    QStringList all;
    for (const PermissionDef &p : PERMISSIONS())
        all << p.code;
    const QStringList manager = role_template_codes(u"manager"_s);
    QStringList admin_without_users = all;
    admin_without_users.removeAll(u"users.manage"_s);
    struct Case {
        QString role;
        QStringList codes;
        QString landing;
        bool sidebar_visible;
        qsizetype entries;
    };
    // An admin lands on the first permitted of Users & Permissions, Store Setup, Backup & Restore
    // and Reports: in the fourth row Reports wins although Inventory stands higher in the sidebar.
    // An admin with none of these, as in the sixth row, gets the sale screen. Other roles land on
    // their first entry in sidebar order, so the last manager opens Customers, not Users &
    // Permissions. The sidebar starts hidden exactly in the rows that land on the sale screen.
    const std::vector<Case> cases = {
        {u"admin"_s, all, u"Users & Permissions"_s, true, 12},
        {u"admin"_s, admin_without_users, u"Store Setup"_s, true, 11},
        {u"admin"_s, {u"backup.manage"_s, u"reports.view"_s}, u"Backup & Restore"_s, true, 2},
        {u"admin"_s, {u"inventory.view"_s, u"reports.view"_s}, u"Reports"_s, true, 2},
        {u"manager"_s, manager, u"Sale (POS)"_s, false, 10},
        {u"admin"_s, {u"sales.create"_s}, u"Sale (POS)"_s, false, 1},
        {u"cashier"_s, {u"reports.view"_s, u"inventory.view"_s}, u"Inventory"_s, true, 2},
        {u"manager"_s, {u"users.manage"_s, u"customers.manage"_s}, u"Customers"_s, true, 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter gives the users separate names, User0 to User7, as they all stay in one
        // database.
        const User u = make_user(u"User%1"_s.arg(n++), c.role, c.codes);
        MainWindow w(u, {}, all_entries());
        EXPECT_EQ(shown(w), c.landing) << c.landing.toStdString();
        EXPECT_EQ(w.active_label(), c.landing);
        EXPECT_EQ(w.nav_buttons().size(), c.entries);
        // The window is never shown here, so isVisible() would be false in all rows. isVisibleTo
        // tells whether the sidebar would appear if the window did.
        EXPECT_EQ(w.sidebar()->isVisibleTo(&w), c.sidebar_visible) << c.landing.toStdString();
    }
}

TEST_F(MainWindowTest, TitleSidebarOrderAndBottomButtons)
{
    QStringList all;
    for (const PermissionDef &p : PERMISSIONS())
        all << p.code;
    // A cashier holding every code gets all twelve entries: the sidebar follows the codes, not the
    // role.
    const User u = make_user(u"Mia"_s, u"cashier"_s, all);
    MainWindow w(u, {}, all_entries());
    EXPECT_EQ(w.windowTitle(), u"Larkspan POS \u2014 POS \u2014 Mia (Cashier)"_s);
    EXPECT_EQ(w.size(), QSize(1280, 760));
    EXPECT_EQ(w.sidebar()->objectName(), u"sidebar"_s);
    // Equal minimum and maximum fix the width, so a resized window cannot stretch the sidebar.
    EXPECT_EQ(w.sidebar()->minimumWidth(), 230);
    EXPECT_EQ(w.sidebar()->maximumWidth(), 230);
    EXPECT_EQ(nav_labels(w),
              (QStringList{u"Sale (POS)"_s, u"Returns"_s, u"Inventory"_s, u"Barcode Stickers"_s,
                           u"Suppliers"_s, u"Customers"_s, u"Purchase Orders"_s,
                           u"Purchase Returns"_s, u"Reports"_s, u"Store Setup"_s,
                           u"Backup & Restore"_s, u"Users & Permissions"_s}));
    // Ampersands show literally instead of marking a mnemonic.
    EXPECT_EQ(button(w, u"Backup & Restore"_s)->text(), u"Backup && Restore"_s);
    EXPECT_EQ(button(w, u"Users & Permissions"_s)->text(), u"Users && Permissions"_s);
    auto *header = w.findChild<QLabel *>(u"sidebarHeader"_s);
    auto *sub = w.findChild<QLabel *>(u"sidebarSub"_s);
    ASSERT_TRUE(header && sub);
    EXPECT_EQ(header->text(), u"Mia"_s);
    EXPECT_EQ(sub->text(), u"Cashier"_s);
    // These two share the look of the navigation buttons but open no screen, so they must not be
    // highlighted. A property that was never set also reads as false here.
    for (const QString &text : {u"Logout"_s, u"About Us"_s}) {
        auto *b = button(w, text);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), u"navButton"_s);
        EXPECT_FALSE(b->property("active").toBool());
    }
    // The whole word is normalised, not just its first letter: the a is raised and DMIN is
    // lowered.
    EXPECT_EQ(capitalised_role(u"aDMIN"_s), u"Admin"_s);
}

TEST_F(MainWindowTest, NoCodesNoScreen)
{
    // Even the admin role opens nothing without codes. Logout has to remain, or this user could
    // not get back to the login.
    const User u = make_user(u"Nobody"_s, u"admin"_s, {});
    MainWindow w(u, {}, all_entries());
    EXPECT_TRUE(w.nav_buttons().isEmpty());
    EXPECT_EQ(w.current_screen(), nullptr);
    EXPECT_NE(button(w, u"Logout"_s), nullptr);
    EXPECT_NE(button(w, u"About Us"_s), nullptr);
}

TEST_F(MainWindowTest, ChoosingAnEntryRebuildsItsScreen)
{
    const User u = make_user(u"Kim"_s, u"manager"_s, role_template_codes(u"manager"_s));
    MainWindow w(u, {}, all_entries());
    // A QPointer turns null when its widget is destroyed, which lets the end of the test check for
    // deletion; a raw pointer would be left dangling.
    QPointer<QWidget> first = w.current_screen();
    ASSERT_EQ(shown(w), u"Sale (POS)"_s);
    w.toggle_sidebar(); // the sale screen's menu button
    EXPECT_TRUE(w.sidebar()->isVisibleTo(&w));
    // Sale is already the active entry, yet choosing it builds a new screen and hides the sidebar
    // again.
    button(w, u"Sale (POS)"_s)->click();
    EXPECT_FALSE(w.sidebar()->isVisibleTo(&w));
    QPointer<QWidget> second = w.current_screen();
    // Holds whether the first screen still awaits deletion or is already gone, since null differs
    // from the new screen too.
    EXPECT_NE(first.data(), second.data());
    button(w, u"Reports"_s)->click();
    EXPECT_EQ(shown(w), u"Reports"_s);
    EXPECT_TRUE(w.sidebar()->isVisibleTo(&w));
    EXPECT_EQ(w.active_label(), u"Reports"_s);
    // Screens put off for deletion are destroyed by the event loop, which does not run in this
    // test, so the pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(w.findChildren<QLabel *>().size(), 3); // header, role and one screen
}

// The cashier lands on the sale screen with the focus in the paid field, and finds it there
// again when choosing the screen from the sidebar (not on the menu button).
TEST_F(MainWindowTest, TheSaleScreenOpensWithTheFocusInThePaidField)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, role_template_codes(u"cashier"_s));
    MainWindow w(u, {}, screen_entries());
    // Keyboard focus exists only in an active window, so the window is shown and activated, and
    // the events are processed, before the focus is read.
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    auto *sale = qobject_cast<SaleWindow *>(w.current_screen());
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), sale->payment_panel()->paid_amount_input());

    w.toggle_sidebar();
    button(w, u"Sale (POS)"_s)->click();
    QApplication::processEvents();
    // The click has replaced the screen, so the earlier pointer no longer belongs to the current
    // one and must be fetched again.
    sale = qobject_cast<SaleWindow *>(w.current_screen());
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), sale->payment_panel()->paid_amount_input());
}

TEST_F(MainWindowTest, ScreenThatFailsToBuildKeepsThePreviousOne)
{
    QString fail = u"Reports"_s;
    const User u = make_user(u"Kim"_s, u"manager"_s, role_template_codes(u"manager"_s));
    MainWindow w(u, {}, all_entries(&fail));
    // Moves off the landing screen first, so that keeping the previous screen cannot be confused
    // with falling back to the landing one.
    button(w, u"Inventory"_s)->click();
    QWidget *before = w.current_screen();
    button(w, u"Reports"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Screen Failed to Load"_s);
    // The message names the entry, the type of the exception and its own text, here the
    // runtime_error thrown by the factory in all_entries.
    EXPECT_EQ(prompts.last().text,
              u"Couldn't open 'Reports':\n\nstd::runtime_error: database is locked\n\n"
              "Details were also printed to the console/terminal."_s);
    // The same widget, not a rebuilt one: the new screen must be built before the old one is given
    // up. The highlight stays with it.
    EXPECT_EQ(w.current_screen(), before);
    EXPECT_EQ(w.active_label(), u"Inventory"_s);
}

TEST_F(MainWindowTest, LogoutClosesThenCallsBack)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, {u"inventory.view"_s});
    int calls = 0;
    // Starts as true, so that false at the end can come only from the callback having seen a
    // closed window.
    bool visible_at_callback = true;
    // The callback needs the window it is itself passed to. The pointer is filled in right after
    // construction, before any click can use it.
    MainWindow *w = nullptr;
    MainWindow window(u, [&] {
        ++calls;
        visible_at_callback = w->isVisible();
    }, all_entries());
    w = &window;
    window.show();
    button(window, u"Logout"_s)->click();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visible_at_callback);
}

// Another till restored a backup onto the shared server: this one says so once, and closes
// (which ends the program), whatever screen it was on.
TEST_F(MainWindowTest, ARestoreAtAnotherTillClosesThisOne)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, {u"inventory.view"_s});
    int logouts = 0;
    MainWindow window(u, [&] { ++logouts; }, all_entries());
    int quits = 0;
    // Replaced by a counter, so that the request to quit can be checked without ending the test
    // program.
    window.quit_application = [&] { ++quits; };
    window.show();
    // Sent twice to show that the second notice is ignored: one prompt and one quit are expected.
    // No events are processed in between, so the window must react within the signal itself.
    Q_EMIT SharedChanges::instance().restored_elsewhere();
    Q_EMIT SharedChanges::instance().restored_elsewhere();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Shop Restored"_s);
    EXPECT_EQ(prompts.last().text,
              u"The shop's data was restored from a backup at another till.\n\n"
              "The app will now close. Please reopen it."_s);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(logouts, 0); // not a logout: the login window does not come back
}

TEST_F(MainWindowTest, AboutDialog)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, {});
    MainWindow w(u, {}, all_entries());
    // Queued before the click, because the dialog is opened and answered inside it. Pressing the
    // button ends the dialog as a person would.
    prompts.dialogs.push_back([](QDialog &d) {
        EXPECT_NE(qobject_cast<AboutDialog *>(&d), nullptr);
        EXPECT_EQ(d.size(), QSize(360, 300));
        QStringList texts;
        for (auto *l : d.findChildren<QLabel *>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(u"Larkspan POS"_s));
        auto *ok = d.findChild<QPushButton *>();
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    button(w, u"About Us"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"exec"_s);
    EXPECT_EQ(prompts.last().title, u"About Us"_s);
}

TEST_F(MainWindowTest, ThemeSwitchRestylesTheHighlightAtOnce)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, {u"inventory.view"_s, u"reports.view"_s});
    apply_stylesheet(u"dark"_s);
    MainWindow w(u, {}, all_entries());
    w.show();
    QPushButton *inventory = button(w, u"Inventory"_s);
    ASSERT_TRUE(inventory->property("active").toBool());
    // Reads one pixel halfway across and three rows above the bottom edge, to keep clear of the
    // caption.
    auto sample = [](QPushButton *b) {
        const QImage img = b->grab().toImage();
        return img.pixelColor(img.width() / 2, img.height() - 3).name();
    };
    EXPECT_EQ(sample(inventory), u"#171f2c"_s);
    apply_stylesheet(u"light"_s);
    // Nothing was clicked since the last sample: the new sheet alone must recolour the button that
    // is already highlighted.
    EXPECT_EQ(sample(inventory), u"#24303e"_s);
    button(w, u"Reports"_s)->click();
    // The button highlighted after the switch gets the same light colour, and the one left behind
    // must lose it.
    EXPECT_EQ(sample(button(w, u"Reports"_s)), u"#24303e"_s);
    EXPECT_NE(sample(inventory), u"#24303e"_s); // no longer highlighted
    // The sheet is shared by the whole application, so it is cleared for the tests that follow.
    qApp->setStyleSheet(QString());
}

TEST_F(MainWindowTest, SidebarNameIsReadableInBothThemes)
{
    const User u = make_user(u"Kim"_s, u"cashier"_s, {});
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        apply_stylesheet(mode);
        MainWindow w(u, {}, all_entries());
        w.show();
        auto *header = w.findChild<QLabel *>(u"sidebarHeader"_s);
        // The probe lies three pixels inside the label's right edge and halfway down. A name as
        // short as Kim does not reach that far, so the pixel shows what is behind the text.
        const QImage img = w.sidebar()->grab().toImage();
        // Beside the name, the label shows the sidebar's own colour, not a band of its own.
        const QPoint beside = header->geometry().topRight() + QPoint(-3, header->height() / 2);
        EXPECT_EQ(img.pixelColor(beside).name(),
                  mode == u"light"_s ? u"#1b2733"_s : u"#0b0f17"_s);
    }
    qApp->setStyleSheet(QString());
}
