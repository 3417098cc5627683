/*
 * Checks the user list and its editor dialog: who is listed, what a save writes for name, role,
 * PIN and grants, and which changes are refused. The editor waits for input, so a test first
 * queues a function for it, mostly through script_editor(), and then calls add_user() or
 * edit_user(), which runs that function. Editing and toggling act on the table's current row, so
 * select_user() has to come first, and load_users() before it when a user was added after the
 * window was built. Results are then read back from the database and from the table.
 */
#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/database/connection.h"
#include "core/permissions.h"
#include "core/pin_hash.h"
#include "ui/admin/user_dialog.h"
#include "ui/admin/users_window.h"
#include "ui/shell/main_window.h"
#include "ui/shell/screen_entries.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Follows the order of PERMISSIONS(), so a user can be given every right without a second list to
// maintain here.
QStringList all_codes()
{
    QStringList all;
    for (const PermissionDef &p : PERMISSIONS())
        all << p.code;
    return all;
}

// Turns each row into one string, such as "Boss | Admin | Yes | 15", so that a whole table can be
// compared at once, order included.
QStringList table_rows(QTableView *table)
{
    QStringList out;
    auto *m = table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(u" | "_s);
    }
    return out;
}

// Makes the row of the given user the current one, as a click would. If there is no such row the
// test is marked as failed but goes on with the earlier selection.
void select_user(QTableView *table, int64_t id)
{
    auto *m = table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        // The id is stored in column 0 under the item data role 1000, which has to match the
        // number used by the model.
        if (m->index(r, 0).data(1000).toLongLong() == id) {
            // The current cell is in column 1 while the id is in column 0, so the window has to
            // find the user by the row and not by the cell.
            table->setCurrentIndex(m->index(r, 1));
            return;
        }
    }
    ADD_FAILURE() << "no row for user " << id;
}

// Keeps the order of the boxes. Comparing with role_template_codes() therefore also requires both
// to use the same order.
QStringList ticked(const UserDialog &d)
{
    QStringList out;
    for (QCheckBox *box : d.permission_boxes())
        if (box->isChecked())
            out << box->property("code").toString();
    return out;
}

// A code that belongs to no box changes nothing and reports nothing, so a misspelt code shows up
// only in later checks.
void set_box(UserDialog &d, const QString &code, bool on)
{
    for (QCheckBox *box : d.permission_boxes())
        if (box->property("code").toString() == code)
            box->setChecked(on);
}

// Reads the account anew on each call. An unknown id gives a default User, so the checks on its
// fields fail without a crash.
User load_user(int64_t id)
{
    auto s = get_session();
    return dbmap::find<User>(s, id).value_or(User{});
}

// Fills in only the id, so the codes have to come from the database. They are sorted to give
// callers a fixed order to compare with.
QStringList codes_of(int64_t id)
{
    User u;
    u.id = id;
    QStringList out = get_user_permission_codes(u).values();
    out.sort();
    return out;
}

struct Form {
    // Every argument has a default, so a test writes only the leading ones, as in {"Pad", pin}. To
    // reach a later one, the ones before it are filled with std::nullopt or {}.
    Form(std::optional<QString> name_ = {}, std::optional<QString> pin_ = {}, QString role_ = {},
         QStringList tick_ = {}, QStringList untick_ = {}, std::optional<bool> active_ = {})
        : name(std::move(name_)), pin(std::move(pin_)), role(std::move(role_)),
          tick(std::move(tick_)), untick(std::move(untick_)), active(active_)
    {
    }
    std::optional<QString> name;   // nullopt leaves the field as it is
    std::optional<QString> pin;
    QString role;                  // the role entry's text; empty leaves it
    QStringList tick, untick;      // changes after the role was chosen
    std::optional<bool> active;
};

} // namespace

class UsersWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Holds every code, so a test can take single ones away. This copy is not reloaded when a
        // test changes the account in the database.
        me = make_user(u"Boss"_s, u"admin"_s, all_codes(), u"1111"_s);
    }

    std::unique_ptr<UsersWindow> open() { return std::make_unique<UsersWindow>(me); }

    // Scripts the editor: fills the given fields and presses Save (or Cancel).
    void script_editor(const Form &f, bool save = true)
    {
        // Form and flag are captured by value, because the function runs later, when the temporary
        // Form of the caller no longer exists.
        prompts.dialogs.push_back([f, save](QDialog &dialog) {
            auto &d = dynamic_cast<UserDialog &>(dialog);
            if (f.name)
                set_text(d, u"Name"_s, *f.name);
            if (f.pin)
                set_text(d, u"PIN"_s, *f.pin);
            // The role has to be chosen before the single boxes, because choosing it ticks the
            // boxes anew and would undo them.
            if (!f.role.isEmpty())
                choose(d, u"Role Template"_s, f.role);
            for (const QString &c : f.tick)
                set_box(d, c, true);
            for (const QString &c : f.untick)
                set_box(d, c, false);
            // The permission boxes are check boxes too, so the one for the account's activity is
            // found by its text.
            if (f.active)
                for (QCheckBox *box : d.findChildren<QCheckBox *>())
                    if (box->text() == u"Active"_s)
                        box->setChecked(*f.active);
            save ? press_save(d) : press_cancel(d);
        });
    }

    int64_t users_count() { return count("SELECT COUNT(*) FROM users"); }

    User me;
};

TEST_F(UsersWindowTest, ListsEveryUserByNameWithRoleActivityAndGrantCount)
{
    make_user(u"anna"_s, u"cashier"_s, role_template_codes(u"cashier"_s), u"2"_s);
    // Two users share the name Zed and differ in role, activity and grants, so the two rows can be
    // told apart below.
    const User zed = make_user(u"Zed"_s, u"manager"_s, {u"sales.create"_s}, u"3"_s);
    make_user(u"Zed"_s, u"cashier"_s, {}, u"4"_s);
    auto s = get_session();
    s.exec("UPDATE users SET is_active = 0 WHERE id = " + std::to_string(zed.id));
    s.commit();

    auto w = open();
    auto *m = w->table()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({u"Name"_s, u"Role Template"_s, u"Active"_s,
                                    u"Permission Count"_s}));
    // Plain text order: upper case before lower case; equal names both listed.
    EXPECT_EQ(table_rows(w->table()), QStringList({u"Boss | Admin | Yes | 15"_s,
                                                   u"Zed | Manager | No | 1"_s,
                                                   u"Zed | Cashier | Yes | 0"_s,
                                                   u"anna | Cashier | Yes | 3"_s}));
    // The id travels with the row, since a name alone would not identify a user when names repeat.
    EXPECT_EQ(m->index(0, 0).data(1000).toLongLong(), me.id);
    EXPECT_EQ(w->selected_user_id(), std::nullopt);
    // No current row: edit and toggle do nothing at all.
    w->edit_user();
    w->toggle_active();
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(UsersWindowTest, RoleTemplatesReTickTheBoxesAndTheTickedBoxesAreSaved)
{
    auto w = open();
    prompts.dialogs.push_back([](QDialog &dialog) {
        auto &d = dynamic_cast<UserDialog &>(dialog);
        EXPECT_EQ(d.windowTitle(), u"Add User"_s);
        EXPECT_EQ(d.size(), QSize(450, 550));
        EXPECT_EQ(combo_items(d.role_combo()),
                  QStringList({u"Admin"_s, u"Manager"_s, u"Cashier"_s}));
        EXPECT_EQ(d.role_combo()->currentText(), u"Cashier"_s);
        // The rule the login pad sets: 1 to 8 digits.
        EXPECT_EQ(form_field<QLineEdit>(d, u"PIN"_s)->placeholderText(), u"1-8 digit PIN"_s);
        EXPECT_EQ(form_field<QLineEdit>(d, u"PIN"_s)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(ticked(d), role_template_codes(u"cashier"_s));
        // Fatal, because box 12 is read below. The number 15 is also the grant count of Boss in
        // the list test, so a new permission changes both.
        ASSERT_EQ(d.permission_boxes().size(), 15);
        // Shown with its "&" (written "&&" for Qt), not as a keyboard mnemonic: no Alt+P.
        EXPECT_EQ(d.permission_boxes()[12]->text(), u"Manage Users && Permissions"_s);
        for (const QCheckBox *box : d.permission_boxes())
            EXPECT_TRUE(QKeySequence::mnemonic(box->text()).isEmpty()) << box->text().toStdString();
        EXPECT_EQ(d.permission_boxes()[12]->toolTip(), u"Create users and assign permissions"_s);
        set_box(d, u"reports.view"_s, true);
        // The box set by hand just before does not survive: afterwards exactly the boxes of the
        // Manager template are ticked.
        choose(d, u"Role Template"_s, u"Manager"_s); // discards the hand-made tick
        EXPECT_EQ(ticked(d).size(), 13);
        EXPECT_EQ(ticked(d), role_template_codes(u"manager"_s));
        // Takes one of the template's 13 codes away, which gives the 12 in the table row below.
        // The role is still saved as manager.
        set_box(d, u"store.manage"_s, false);
        // The outer spaces of name and PIN are dropped: "Kim <b>" is stored, and the hash is the
        // one for 5678.
        set_text(d, u"Name"_s, u"  Kim <b>  "_s);
        set_text(d, u"PIN"_s, u" 5678 "_s);
        press_save(d);
    });
    w->add_user();
    ASSERT_TRUE(prompts.all_used());
    EXPECT_TRUE(prompts.of_kind(u"warning"_s).empty());
    EXPECT_TRUE(table_rows(w->table()).contains(u"Kim <b> | Manager | Yes | 12"_s));
    auto s = get_session();
    const auto kim = dbmap::select<User>(s, "WHERE name = ?", u"Kim <b>"_s);
    ASSERT_EQ(kim.size(), 1u);
    EXPECT_EQ(kim[0].pin_hash, hash_pin(u"5678"_s));
    EXPECT_EQ(kim[0].role, u"manager"_s);
    QStringList expected = role_template_codes(u"manager"_s);
    expected.removeAll(u"store.manage"_s);
    // codes_of() returns sorted codes, so the expected list has to be sorted as well.
    expected.sort();
    EXPECT_EQ(codes_of(kim[0].id), expected);
}

// A user whose role is none of the templates keeps it when the editor saves other changes, and
// their own grants are not re-ticked by a template.
TEST_F(UsersWindowTest, ARoleOfItsOwnIsKeptByTheEditor)
{
    // The role fits none of the three templates, and the single grant makes a re-ticking by any
    // template easy to see.
    const User stock = make_user(u"Sam"_s, u"stock_clerk"_s, {u"inventory.view"_s}, u"7777"_s);
    auto w = open();
    select_user(w->table(), stock.id);
    prompts.dialogs.push_back([](QDialog &dialog) {
        auto &d = dynamic_cast<UserDialog &>(dialog);
        // Compares the data of the entry, which holds the role as stored, and not its display
        // text.
        EXPECT_EQ(d.role_combo()->currentData().toString(), u"stock_clerk"_s);
        EXPECT_EQ(ticked(d), QStringList{u"inventory.view"_s});
        set_text(d, u"Name"_s, u"Samuel"_s);
        press_save(d);
    });
    w->edit_user();
    EXPECT_TRUE(prompts.all_used());
    EXPECT_EQ(load_user(stock.id).name, u"Samuel"_s);
    EXPECT_EQ(load_user(stock.id).role, u"stock_clerk"_s);
    EXPECT_EQ(codes_of(stock.id), QStringList{u"inventory.view"_s});
}

TEST_F(UsersWindowTest, AddRefusesMissingUntypableAndDuplicatePins)
{
    const User old = make_user(u"Old"_s, u"cashier"_s, {}, u"2222"_s);
    {
        auto s = get_session();
        s.exec("UPDATE users SET is_active = 0 WHERE id = " + std::to_string(old.id));
        s.commit();
    }
    struct Case {
        QString name, pin, title, text;
    };
    const QString invalid = u"A PIN must be 1 to 8 digits (0-9): the login pad can type "
                            "nothing else."_s;
    // The first two cases leave out the name and the others fail on the PIN. "123456789" has nine
    // digits, one too many. The space in "12 34" is inside, where trimming does not reach it.
    // Full-width digits are digits in Unicode, so a test such as QChar::isDigit() would let them
    // through.
    const std::vector<Case> cases = {
        {u""_s, u"1234"_s, u"Missing Data"_s, u"Name and PIN are required for a new user."_s},
        {u"   "_s, u"1234"_s, u"Missing Data"_s, u"Name and PIN are required for a new user."_s},
        {u"Ann"_s, u"   "_s, u"Missing Data"_s, u"Name and PIN are required for a new user."_s},
        {u"Ann"_s, u"12a4"_s, u"Invalid PIN"_s, invalid},
        {u"Ann"_s, u"123456789"_s, u"Invalid PIN"_s, invalid},
        {u"Ann"_s, u"12 34"_s, u"Invalid PIN"_s, invalid},
        {u"Ann"_s, u"\uFF11\uFF12"_s, u"Invalid PIN"_s, invalid}, // full-width digits
        {u"Ann"_s, u"-123"_s, u"Invalid PIN"_s, invalid},
        // A deactivated user's PIN is still taken.
        {u"Ann"_s, u"2222"_s, u"Duplicate PIN"_s, u"That PIN is already in use by another user."_s},
        {u"Ann"_s, u"1111"_s, u"Duplicate PIN"_s, u"That PIN is already in use by another user."_s},
    };
    auto w = open();
    const int64_t before = users_count();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin.toStdString());
        // Emptied so that the count of warnings below covers this case alone.
        prompts.calls.clear();
        script_editor({c.name, c.pin});
        w->add_user();
        // Exactly one warning is expected, so a refused save stops at the first rule that is
        // broken.
        ASSERT_EQ(prompts.of_kind(u"warning"_s).size(), 1u);
        EXPECT_EQ(prompts.last().title, c.title);
        EXPECT_EQ(prompts.last().text, c.text);
        EXPECT_EQ(users_count(), before);
    }
    // The longest and the shortest PIN the pad can type are taken; Cancel writes nothing.
    for (const QString &pin : {u"12345678"_s, u"0"_s}) {
        // Both new users are called Pad: names may repeat, only PINs have to differ.
        script_editor({u"Pad"_s, pin});
        w->add_user();
    }
    script_editor({u"Nobody"_s, u"4444"_s}, false);
    w->add_user();
    // The two more are the users with the PINs 12345678 and 0.
    EXPECT_EQ(users_count(), before + 2);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(UsersWindowTest, EditKeepsOrChangesThePinAndReplacesTheGrants)
{
    const User kim = make_user(u"Kim"_s, u"cashier"_s, role_template_codes(u"cashier"_s),
                               u"3333"_s);
    make_user(u"Lee"_s, u"cashier"_s, {}, u"4444"_s);
    auto w = open();
    select_user(w->table(), kim.id);

    // The editor shows the user as stored, no PIN; changing only the role label after undoing
    // the re-ticked boxes leaves the grants as they were.
    prompts.dialogs.push_back([](QDialog &dialog) {
        auto &d = dynamic_cast<UserDialog &>(dialog);
        EXPECT_EQ(d.windowTitle(), u"Edit User"_s);
        EXPECT_EQ(form_field<QLineEdit>(d, u"Name"_s)->text(), u"Kim"_s);
        // The field starts empty, and saving it empty keeps the old hash, as the check of 3333
        // after this edit shows.
        EXPECT_TRUE(form_field<QLineEdit>(d, u"PIN"_s)->text().isEmpty());
        EXPECT_EQ(form_field<QLineEdit>(d, u"PIN"_s)->placeholderText(),
                  u"Leave blank to keep current PIN"_s);
        EXPECT_EQ(ticked(d), role_template_codes(u"cashier"_s));
        choose(d, u"Role Template"_s, u"Manager"_s);
        // Sets each box outright, on or off, which takes the 13 ticks of the Manager template back
        // to the 3 of the cashier.
        for (QCheckBox *box : d.permission_boxes())
            box->setChecked(role_template_codes(u"cashier"_s)
                                .contains(box->property("code").toString()));
        press_save(d);
    });
    w->edit_user();
    EXPECT_EQ(load_user(kim.id).role, u"manager"_s);
    EXPECT_EQ(load_user(kim.id).pin_hash, hash_pin(u"3333"_s));
    QStringList cashier = role_template_codes(u"cashier"_s);
    // role_template_codes() has its own order, while codes_of() returns sorted codes.
    cashier.sort();
    EXPECT_EQ(codes_of(kim.id), cashier);

    // Another user's PIN is refused; an untypable one too; nothing is written.
    script_editor({u"Kimberly"_s, u"4444"_s, {}, {u"reports.view"_s}});
    // The tick for reports.view goes with the refused PIN, so a grant written before the PIN check
    // would show up in codes_of() below.
    w->edit_user();
    EXPECT_EQ(prompts.last().title, u"Duplicate PIN"_s);
    EXPECT_EQ(prompts.last().text, u"That PIN is already in use."_s);
    script_editor({u"Kimberly"_s, u"99x"_s});
    w->edit_user();
    EXPECT_EQ(prompts.last().title, u"Invalid PIN"_s);
    // The name is two spaces, which count as missing. The PIN field is left alone, so the message
    // differs from the one for a new user.
    script_editor({u"  "_s, std::nullopt});
    w->edit_user();
    EXPECT_EQ(prompts.last().title, u"Missing Data"_s);
    EXPECT_EQ(prompts.last().text, u"Name is required."_s);
    // Three refused saves lie behind this point, and the stored name and grants must still be
    // those of the first edit.
    EXPECT_EQ(load_user(kim.id).name, u"Kim"_s);
    EXPECT_EQ(codes_of(kim.id), cashier);

    // Her own current PIN is accepted, a new one replaces it, the ticks become the grants.
    script_editor({u"Kimberly"_s, u"3333"_s, {}, {u"reports.view"_s}, {u"sales.create"_s}});
    // Kim was selected only once, at the start. This and the later edits rely on her row staying
    // current when the table is loaded again after a save.
    w->edit_user();
    EXPECT_EQ(load_user(kim.id).name, u"Kimberly"_s);
    // The grants are exactly the ticks: reports.view has come in and sales.create has gone.
    EXPECT_EQ(codes_of(kim.id), QStringList({u"inventory.view"_s, u"reports.view"_s,
                                             u"returns.process"_s}));
    // Changes only the PIN and the Active box, so role and grants stay, and the table still shows
    // Manager and 3.
    script_editor({std::nullopt, u"87654321"_s, {}, {}, {}, false});
    w->edit_user();
    EXPECT_EQ(load_user(kim.id).pin_hash, hash_pin(u"87654321"_s));
    EXPECT_EQ(load_user(kim.id).is_active, false);
    EXPECT_TRUE(table_rows(w->table()).contains(u"Kimberly | Manager | No | 3"_s));
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(UsersWindowTest, NoSessionStaysOpenWhileTheEditorWaits)
{
    const User kim = make_user(u"Kim"_s, u"cashier"_s, {}, u"3333"_s);
    auto w = open();
    select_user(w->table(), kim.id);
    bool other_writer_got_in = false;
    // Captures by reference, which holds because the function runs inside edit_user() below, while
    // the locals still exist.
    prompts.dialogs.push_back([&](QDialog &dialog) {
        // A second program writing while the editor is open is not blocked.
        SQLite::Database other(DB_PATH().toStdString(), SQLite::OPEN_READWRITE);
        // Sets each role to itself, which changes no data but still needs SQLite's write lock. If
        // the editor kept a session with that lock, this call would throw and the flag below would
        // stay false.
        other.exec("UPDATE users SET role = role");
        other_writer_got_in = true;
        set_text(dialog, u"Name"_s, u"Kim B"_s);
        press_save(dynamic_cast<QDialog &>(dialog));
    });
    w->edit_user();
    // True only if the write above went through.
    EXPECT_TRUE(other_writer_got_in);
    EXPECT_EQ(load_user(kim.id).name, u"Kim B"_s);
}

TEST_F(UsersWindowTest, OwnAccountAsksFirstAndCannotBeSwitchedOff)
{
    auto w = open();
    select_user(w->table(), me.id);
    prompts.questions.push_back(false);
    w->edit_user();
    // The question is the only recorded call, and no editor function was queued: a No ends the
    // action there.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"question"_s);
    EXPECT_EQ(prompts.last().title, u"Edit Own Account"_s);
    EXPECT_EQ(prompts.last().text, u"You're editing your own account. Continue?"_s);

    // Two answers are needed for one's own account: the question comes first, then the editor.
    prompts.questions.push_back(true);
    script_editor({u"Big Boss"_s, std::nullopt});
    w->edit_user();
    EXPECT_EQ(load_user(me.id).name, u"Big Boss"_s);

    // The row of the own account is still the current one after the edit, so it is not selected
    // again.
    w->toggle_active();
    EXPECT_EQ(prompts.last().title, u"Not Allowed"_s);
    EXPECT_EQ(prompts.last().text, u"You cannot deactivate your own account."_s);
    // A missing flag is read as the value that fails the check: false where true is expected, and
    // true where false is expected.
    EXPECT_TRUE(load_user(me.id).is_active.value_or(false));

    // Another user toggled twice is back where it started, without any message.
    const User kim = make_user(u"Kim"_s, u"cashier"_s, {}, u"3333"_s);
    // Kim was added after the window was built, so the table has to be loaded again before her row
    // can be selected.
    w->load_users();
    select_user(w->table(), kim.id);
    const auto calls = prompts.calls.size();
    w->toggle_active();
    EXPECT_FALSE(load_user(kim.id).is_active.value_or(true));
    EXPECT_TRUE(table_rows(w->table()).contains(u"Kim | Cashier | No | 0"_s));
    select_user(w->table(), kim.id);
    w->toggle_active();
    EXPECT_TRUE(load_user(kim.id).is_active.value_or(false));
    // The same number of calls as before both toggles shows that neither asked or reported
    // anything.
    EXPECT_EQ(prompts.calls.size(), calls);
}

TEST_F(UsersWindowTest, NoChangeMayLeaveNobodyToManageUsers)
{
    // The same text is expected from the editor and from toggle_active(), so it is kept in one
    // place.
    const QString lockout =
        u"This change would leave no active user who can manage users and permissions, so "
        "nobody could ever manage accounts again. Keep at least one active account with "
        "\"Manage Users & Permissions\"."_s;
    auto w = open();
    select_user(w->table(), me.id);
    // Unticking one's own users.manage, or one's own Active box, while nobody else holds it.
    for (const Form &f : {Form{std::nullopt, std::nullopt, {}, {}, {u"users.manage"_s}},
                          Form{std::nullopt, std::nullopt, {}, {}, {}, false},
                          Form{std::nullopt, std::nullopt, u"Manager"_s}}) {
        prompts.questions.push_back(true);
        // The third form unticks nothing by itself. Choosing Manager replaces the ticks with that
        // template, which lacks users.manage.
        script_editor(f);
        w->edit_user();
        EXPECT_EQ(prompts.last().kind, u"warning"_s);
        EXPECT_EQ(prompts.last().title, u"Not Allowed"_s);
        EXPECT_EQ(prompts.last().text, lockout);
        // A refused save must leave all 15 grants and the Active flag as they were.
        EXPECT_EQ(codes_of(me.id).size(), 15);
        EXPECT_TRUE(load_user(me.id).is_active.value_or(false));
    }

    // With another active holder the same change is saved.
    const User deputy = make_user(u"Deputy"_s, u"manager"_s, {u"users.manage"_s}, u"5555"_s);
    // The reload also brings the deputy into this table, where the row is selected near the end of
    // the test.
    w->load_users();
    select_user(w->table(), me.id);
    prompts.questions.push_back(true);
    script_editor({std::nullopt, std::nullopt, {}, {}, {u"users.manage"_s}});
    w->edit_user();
    EXPECT_FALSE(codes_of(me.id).contains(u"users.manage"_s));

    // Now the deputy is the last holder: neither stripping nor switching them off is allowed.
    auto deputy_window = std::make_unique<UsersWindow>(deputy);
    select_user(deputy_window->table(), me.id);
    // For the deputy this is somebody else's account, so no question is queued.
    script_editor({std::nullopt, std::nullopt, {}, {u"users.manage"_s}});
    deputy_window->edit_user(); // giving it back is fine
    EXPECT_TRUE(codes_of(me.id).contains(u"users.manage"_s));
    {
        auto s = get_session();
        // The boss holds users.manage again but is now inactive. Only active holders count, which
        // leaves the deputy as the last one.
        s.exec("UPDATE users SET is_active = 0 WHERE id = " + std::to_string(me.id));
        s.commit();
    }
    select_user(deputy_window->table(), deputy.id);
    // The deputy now edits their own account, so the question comes up again.
    prompts.questions.push_back(true);
    script_editor({std::nullopt, std::nullopt, {}, {}, {u"users.manage"_s}});
    deputy_window->edit_user();
    EXPECT_EQ(prompts.last().text, lockout);
    // The inactive boss, still on the screen, cannot switch off the deputy either.
    select_user(w->table(), deputy.id);
    // toggle_active() is bound by the same rule as the editor, although it opens no dialog.
    w->toggle_active();
    EXPECT_EQ(prompts.last().text, lockout);
    EXPECT_TRUE(load_user(deputy.id).is_active.value_or(false));
    EXPECT_TRUE(codes_of(deputy.id).contains(u"users.manage"_s));
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(UsersWindowTest, FailedWriteRollsBackAndSaysSo)
{
    const User kim = make_user(u"Kim"_s, u"cashier"_s, {u"sales.create"_s}, u"3333"_s);
    auto w = open();
    {
        auto s = get_session();
        // Only a grant of reports.view is refused, so other writes of the same save can succeed
        // and must then be undone.
        s.exec("CREATE TRIGGER no_reports BEFORE INSERT ON user_permissions "
               "WHEN NEW.permission_id = (SELECT id FROM permissions WHERE code = "
               "'reports.view') BEGIN SELECT RAISE(ABORT, 'grants are locked'); END");
        s.commit();
    }
    select_user(w->table(), kim.id);
    script_editor({u"Renamed"_s, u"7777"_s, {}, {u"reports.view"_s}});
    w->edit_user();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not save user: grants are locked"_s);
    // Account fields and grants are one transaction: nothing of it was kept.
    EXPECT_EQ(load_user(kim.id).name, u"Kim"_s);
    // The form asked for 7777, so the hash of 3333 shows that the new PIN was not kept.
    EXPECT_EQ(load_user(kim.id).pin_hash, hash_pin(u"3333"_s));
    EXPECT_EQ(codes_of(kim.id), QStringList({u"sales.create"_s}));

    // The same failure when adding: the new account must not remain without its grants.
    const auto before = users_count();
    script_editor({u"New"_s, u"8888"_s, {}, {u"reports.view"_s}});
    w->add_user();
    EXPECT_EQ(prompts.last().text, u"Could not save user: grants are locked"_s);
    EXPECT_EQ(users_count(), before);
}

TEST_F(UsersWindowTest, ActionsCheckThePermissionAgain)
{
    const User kim = make_user(u"Kim"_s, u"cashier"_s, {}, u"3333"_s);
    auto w = open();
    {
        auto s = get_session();
        // Only the grants of me are deleted, after the window was built for this user, so each
        // action has to ask the database again.
        s.exec("DELETE FROM user_permissions WHERE user_id = " + std::to_string(me.id));
        s.commit();
    }
    // A row has to be selected, because without one editing and toggling do nothing and no refusal
    // would be recorded.
    select_user(w->table(), kim.id);
    // Pointers to member functions let one loop run all three actions through the same checks.
    for (auto action : {&UsersWindow::add_user, &UsersWindow::edit_user,
                        &UsersWindow::toggle_active}) {
        prompts.calls.clear();
        ((*w).*action)();
        // The refusal is the only call, so it comes before any editor or question.
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
        EXPECT_EQ(prompts.last().text, u"You no longer have permission to manage users."_s);
    }
    EXPECT_TRUE(load_user(kim.id).is_active.value_or(false));
}

TEST_F(UsersWindowTest, ALostCodeLosesItsSidebarEntryAtTheNextLogin)
{
    const User kim = make_user(u"Kim"_s, u"admin"_s, all_codes(), u"3333"_s);
    // Building a MainWindow directly for a user stands for a login, as the sidebar is made from
    // that user's rights.
    MainWindow before(kim, {}, screen_entries());
    QStringList labels = before.nav_labels();
    // Compares only the last three entries, so screens listed ahead of them do not matter here.
    EXPECT_EQ(labels.mid(labels.size() - 3),
              QStringList({u"Store Setup"_s, u"Backup & Restore"_s, u"Users & Permissions"_s}));
    EXPECT_EQ(before.active_label(), u"Users & Permissions"_s);

    auto w = open();
    select_user(w->table(), kim.id);
    script_editor({std::nullopt, std::nullopt, {}, {}, {u"store.manage"_s}});
    w->edit_user();
    // Uses the user as stored after the edit, and a second window, because the change is meant to
    // show at the next login.
    MainWindow after(load_user(kim.id), {}, screen_entries());
    EXPECT_FALSE(after.nav_labels().contains(u"Store Setup"_s));
    // Only the entry that belongs to store.manage goes; the neighbouring one stays.
    EXPECT_TRUE(after.nav_labels().contains(u"Backup & Restore"_s));
}

TEST_F(UsersWindowTest, ScreenAndEditorFitTheDisplay)
{
    auto w = open();
    w->show();
    QApplication::processEvents();
    // Measured as for the other screens: the larger of hint and fixed minimum, at most 1136 wide
    // and 720 high.
    const QSize screen = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(screen.width(), 1366 - 230);
    EXPECT_LE(screen.height(), 720);
    prompts.dialogs.push_back([](QDialog &d) {
        // The queued function takes the place of the dialog's own loop, so it shows the dialog
        // itself before measuring.
        d.show();
        QApplication::processEvents();
        const QSize min = d.minimumSizeHint().expandedTo(d.minimumSize());
        EXPECT_LE(min.width(), 1366);
        EXPECT_LE(min.height(), 768);
        // Checks the height the dialog really has, which can be more than its minimum.
        EXPECT_LE(d.height(), 768);
        // With a scroll area, the height of the dialog need not follow the length of its content.
        EXPECT_NE(d.findChild<QScrollArea *>(), nullptr);
        // Closes the editor without saving, so add_user() can return.
        d.reject();
    });
    w->add_user();
}
