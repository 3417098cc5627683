/*
 * Drives the supplier and customer screens through their buttons and checks both what the tables
 * show and what the database holds. A test queues a function for each editor it expects, clicks,
 * and then reads the recorded prompts, so the queue has to be filled before the click and in the
 * order the editors open. Both fixtures build a user with one grant and a window for that user.
 * Triggers and deleted permission rows, committed through separate sessions, bring about failed
 * writes and refused actions while a window is open. The last test covers the sidebar entries and
 * the fit of the screens.
 */
#include "support/purchasing_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "services/customers/customers.h"
#include "ui/customers/customers_window.h"
#include "ui/purchasing/suppliers_window.h"
#include "ui/shell/screen_entries.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;
using namespace purchasing_test;

namespace {

// Changes the database alone and leaves u as it is, so a refusal afterwards shows that the screen
// looks up the stored grants instead of relying on the user it was built with. The commit makes
// the change visible to other sessions.
void revoke_all(const User &u)
{
    auto s = get_session();
    auto st = s.prepare("DELETE FROM user_permissions WHERE user_id = ?");
    dbmap::bind_all(st, u.id);
    st.exec();
    s.commit();
}

} // namespace

// Holds the window by pointer so that it can be built after the base set-up and destroyed before
// the base tear-down.
class SuppliersWindowTest : public UiTest {
protected:
    User user;
    std::unique_ptr<SuppliersWindow> w;

    // The base set-up has to come first, as the user and the window are made on top of what it
    // prepares.
    void SetUp() override
    {
        UiTest::SetUp();
        user = make_user(u"Kim"_s, u"manager"_s, {u"suppliers.manage"_s});
        w = std::make_unique<SuppliersWindow>(user);
    }
    void TearDown() override
    {
        // The window goes before the base class tears down what it was running on.
        w.reset();
        UiTest::TearDown();
    }

    // Queues one pass through the supplier editor without opening it; a later click uses it up.
    // Email and Address are left as the editor shows them.
    void script(const QString &name, const QString &contact, const QString &phone,
                bool active = true, bool save = true)
    {
        // Captures by value, since the function runs after script() has returned and its reference
        // parameters may be gone.
        prompts.dialogs.push_back([=](QDialog &d) {
            EXPECT_EQ(form_rows(d), (QStringList{u"Name"_s, u"Contact Person"_s, u"Phone"_s,
                                                   u"Email"_s, u"Address"_s, u"Active"_s}));
            set_text(d, u"Name"_s, name);
            set_text(d, u"Contact Person"_s, contact);
            set_text(d, u"Phone"_s, phone);
            d.findChild<QCheckBox *>()->setChecked(active);
            save ? press_save(d) : press_cancel(d);
        });
    }
};

// Follows suppliers through their whole life on the screen. The steps build on each other: the
// three added here are the rows edited and deactivated further down.
TEST_F(SuppliersWindowTest, AddEditDeactivateThroughTheScreen)
{
    EXPECT_EQ(headers(w->table()),
              (QStringList{u"Name"_s, u"Contact"_s, u"Phone"_s, u"Email"_s, u"Active"_s}));
    EXPECT_EQ(button_captions(*w),
              (QStringList{u"Add Supplier"_s, u"Edit Selected"_s, u"Deactivate Selected"_s,
                           u"Bulk Import…"_s}));

    // Blank names are refused after the editor closed; nothing is saved.
    for (const QString &blank : {u""_s, u"   "_s}) {
        prompts.calls.clear();
        script(blank, u"Ann"_s, u"1"_s);
        button(*w, u"Add Supplier"_s)->click();
        // Two calls: the editor, then the warning. The name is therefore checked after the editor
        // has closed, and what was typed is not offered again.
        ASSERT_EQ(prompts.calls.size(), 2u);
        EXPECT_EQ(prompts.calls[0].title, u"Add Supplier"_s);
        EXPECT_EQ(prompts.last().kind, u"warning"_s);
        EXPECT_EQ(prompts.last().title, u"Missing Data"_s);
        EXPECT_EQ(prompts.last().text, u"Name is required."_s);
    }
    script(u"Acme"_s, u"Ann"_s, u"1"_s, true, false); // cancelled
    button(*w, u"Add Supplier"_s)->click();
    // Covers the two blank names and the cancelled editor together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers"), 0);

    // Name and phone are stored without their outer spaces, and a contact of spaces alone becomes
    // null. The tags in the name must appear as typed, not as formatting.
    script(u"  zeta <b>co</b> "_s, u"  "_s, u" 0300 "_s);
    script(u"Acme"_s, u"Ann"_s, u""_s);
    // A second Acme, this time inactive: names need not be unique, and inactive suppliers are
    // listed too.
    script(u"Acme"_s, u""_s, u""_s, false);
    for (int i = 0; i < 3; ++i)
        button(*w, u"Add Supplier"_s)->click();
    EXPECT_EQ(column(w->table(), 0), (QStringList{u"Acme"_s, u"Acme"_s, u"zeta <b>co</b>"_s}));
    EXPECT_EQ(table_row(w->table(), 2),
              (QStringList{u"zeta <b>co</b>"_s, u""_s, u"0300"_s, u""_s, u"Yes"_s}));
    // The inactive Acme was added last and comes second of the two.
    EXPECT_EQ(table_row(w->table(), 1).last(), u"No"_s);
    // The two are zeta, whose contact was only spaces, and the second Acme, whose contact was
    // empty; the first Acme has Ann.
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers WHERE contact_person IS NULL"), 2);

    // Edit shows the stored values; clearing the phone stores null.
    select_row(w->table(), u"zeta <b>co</b>"_s);
    prompts.calls.clear();
    prompts.dialogs.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Edit Supplier"_s);
        EXPECT_EQ(form_field<QLineEdit>(d, u"Phone"_s)->text(), u"0300"_s);
        set_text(d, u"Phone"_s, u"  "_s);
        press_save(d);
    });
    button(*w, u"Edit Selected"_s)->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers WHERE name = 'zeta <b>co</b>' AND phone IS NULL"),
              1);
    // A blank name on edit changes nothing.
    select_row(w->table(), u"zeta <b>co</b>"_s);
    // X and 9 are valid values next to the blank name, so finding no X in the table shows that the
    // whole edit was dropped and not just its name.
    script(u" "_s, u"X"_s, u"9"_s);
    button(*w, u"Edit Selected"_s)->click();
    EXPECT_EQ(prompts.last().text, u"Name is required."_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers WHERE contact_person = 'X'"), 0);

    // Deactivate at once, without a message; the row stays with "No".
    select_row(w->table(), u"zeta <b>co</b>"_s);
    prompts.calls.clear();
    button(*w, u"Deactivate Selected"_s)->click();
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(table_row(w->table(), 2).last(), u"No"_s);

    // With no current row, Edit and Deactivate do nothing.
    w->table()->setCurrentIndex({});
    button(*w, u"Edit Selected"_s)->click();
    button(*w, u"Deactivate Selected"_s)->click();
    // Nothing has been recorded since the calls were cleared before the deactivation, so neither
    // button opened an editor or asked for a selection.
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_TRUE(prompts.all_used());
}

// The screen is open through both halves; first the database refuses the insert, then the user's
// grant is removed.
TEST_F(SuppliersWindowTest, FailedWritesAndRevokedGrantsAreReported)
{
    {
        auto s = get_session();
        // The trigger aborts every insert into suppliers, and its text must come back at the end
        // of the message the user sees.
        s.exec("CREATE TRIGGER closed BEFORE INSERT ON suppliers "
               "BEGIN SELECT RAISE(ABORT, 'suppliers are closed'); END");
        s.commit();
    }
    script(u"Acme"_s, u""_s, u""_s);
    button(*w, u"Add Supplier"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not save supplier: suppliers are closed"_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers"), 0);

    // A grant taken away after the screen opened stops every action before its dialog.
    revoke_all(user);
    prompts.calls.clear();
    button(*w, u"Add Supplier"_s)->click();
    // Just the refusal is recorded. No editor was queued for this click, and one that opened would
    // have counted as another call.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
}

TEST_F(SuppliersWindowTest, EditorSessionIsClosedWhileTheEditorWaits)
{
    Supplier acme;
    acme.name = u"Acme"_s;
    insert_row(acme);
    // The window was built before this row was inserted straight into the database, so it has to
    // load again before the row can be selected.
    w->load_suppliers();
    select_row(w->table(), u"Acme"_s);
    prompts.dialogs.push_back([](QDialog &d) {
        // Runs while the editor is on screen. A session left open here would last for as long as
        // the user takes to type.
        EXPECT_TRUE(no_session_open());
        set_text(d, u"Email"_s, u"a@acme.io"_s);
        press_save(d);
    });
    button(*w, u"Edit Selected"_s)->click();
    // The save still arrives although no session was open during the editing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers WHERE email = 'a@acme.io'"), 1);
    EXPECT_TRUE(prompts.of_kind(u"critical"_s).empty());
}

// The same arrangement as for suppliers, with the user holding customers.manage instead.
class CustomersWindowTest : public UiTest {
protected:
    User user;
    std::unique_ptr<CustomersWindow> w;

    void SetUp() override
    {
        UiTest::SetUp();
        user = make_user(u"Kim"_s, u"manager"_s, {u"customers.manage"_s});
        w = std::make_unique<CustomersWindow>(user);
    }
    void TearDown() override
    {
        w.reset();
        UiTest::TearDown();
    }
};

// Takes three customers through adding, deactivating and reactivating, then through a blank name,
// a write the database refuses and a missing grant. Later steps rely on the rows left by earlier
// ones.
TEST_F(CustomersWindowTest, AddEditDeactivateAndTheRegisterPicker)
{
    EXPECT_EQ(headers(w->table()),
              (QStringList{u"Name"_s, u"Phone"_s, u"Email"_s, u"Address"_s, u"Active"_s}));
    struct Add {
        QString name, phone, email, address;
    };
    for (const auto &a : {Add{u"zoe"_s, u" "_s, u" z@x.io "_s, u"  "_s},
                          Add{u"Zed"_s, u"1"_s, u""_s, u"Main St"_s},
                          Add{u"Zed"_s, u""_s, u""_s, u""_s}}) {
        prompts.dialogs.push_back([a](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), u"Add Customer"_s);
            EXPECT_EQ(form_rows(d), (QStringList{u"Name"_s, u"Phone"_s, u"Email"_s,
                                                   u"Address"_s, u"Active"_s}));
            EXPECT_TRUE(d.findChild<QCheckBox *>()->isChecked());
            set_text(d, u"Name"_s, a.name);
            set_text(d, u"Phone"_s, a.phone);
            set_text(d, u"Email"_s, a.email);
            set_text(d, u"Address"_s, a.address);
            press_save(d);
        });
        button(*w, u"Add Customer"_s)->click();
    }
    // Three editors and nothing else, so a successful save shows no message.
    EXPECT_TRUE(prompts.calls.size() == 3u);
    EXPECT_EQ(column(w->table(), 0), (QStringList{u"Zed"_s, u"Zed"_s, u"zoe"_s}));
    EXPECT_EQ(table_row(w->table(), 2),
              (QStringList{u"zoe"_s, u""_s, u"z@x.io"_s, u""_s, u"Yes"_s}));
    // zoe and the second Zed; the first Zed has both fields.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE phone IS NULL AND address IS NULL"), 2);

    prompts.dialogs.push_back([](QDialog &d) {
        set_text(d, u"Name"_s, u"  "_s);
        press_save(d);
    });
    button(*w, u"Add Customer"_s)->click();
    EXPECT_EQ(prompts.last().title, u"Missing Data"_s);
    EXPECT_EQ(prompts.last().text, u"Name is required."_s);

    // Deactivated: still listed, gone from the register's picker; ticked again: back.
    select_row(w->table(), u"zoe"_s);
    button(*w, u"Deactivate Selected"_s)->click();
    EXPECT_EQ(table_row(w->table(), 2).last(), u"No"_s);
    // The two Zeds remain; zoe is inactive.
    EXPECT_EQ(ContactRecords<Customer>::active_by_name().size(), 2u);
    select_row(w->table(), u"zoe"_s);
    prompts.dialogs.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Edit Customer"_s);
        EXPECT_TRUE(no_session_open());
        EXPECT_FALSE(d.findChild<QCheckBox *>()->isChecked());
        EXPECT_EQ(form_field<QLineEdit>(d, u"Email"_s)->text(), u"z@x.io"_s);
        d.findChild<QCheckBox *>()->setChecked(true);
        press_save(d);
    });
    button(*w, u"Edit Selected"_s)->click();
    EXPECT_EQ(ContactRecords<Customer>::active_by_name().size(), 3u);

    // A clear name on edit leaves the customer as it was.
    select_row(w->table(), u"zoe"_s);
    prompts.dialogs.push_back([](QDialog &d) {
        set_text(d, u"Name"_s, u""_s);
        // A valid phone beside the cleared name: were the fields saved one by one, the count below
        // would find it.
        set_text(d, u"Phone"_s, u"555"_s);
        press_save(d);
    });
    button(*w, u"Edit Selected"_s)->click();
    EXPECT_EQ(prompts.last().text, u"Name is required."_s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE phone = '555'"), 0);

    // A refused write is reported and keeps nothing.
    {
        auto s = get_session();
        // Deactivating a customer is an update, so this trigger stops it, while reading and
        // listing go on as before.
        s.exec("CREATE TRIGGER locked BEFORE UPDATE ON customers "
               "BEGIN SELECT RAISE(ABORT, 'customers are locked'); END");
        s.commit();
    }
    select_row(w->table(), u"zoe"_s);
    button(*w, u"Deactivate Selected"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().text, u"Could not save customer: customers are locked"_s);
    // The table still says Yes, so the screen does not show a change that was not stored.
    EXPECT_EQ(table_row(w->table(), 2).last(), u"Yes"_s);

    // Revoked grant: stopped before anything happens.
    revoke_all(user);
    select_row(w->table(), u"zoe"_s);
    prompts.calls.clear();
    button(*w, u"Edit Selected"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
    EXPECT_TRUE(prompts.all_used());
}

// Looks at the sidebar entries as data, then builds the four screens behind them to check that
// they fit.
TEST_F(CustomersWindowTest, EntriesAreInTheSidebarAndScreensFit)
{
    QStringList labels, codes;
    for (const auto &e : screen_entries()) {
        labels << e.label;
        codes << e.permission;
    }
    const QStringList ours = {u"Suppliers"_s, u"Customers"_s, u"Purchase Orders"_s,
                              u"Purchase Returns"_s};
    const qsizetype first = labels.indexOf(ours[0]);
    // indexOf gives -1 for a missing label, and first is used as an index further down, so the
    // test must stop here.
    ASSERT_GE(first, 0);
    // Taking four entries from the first one checks that they stand together and in this order,
    // not merely that they exist.
    EXPECT_EQ(labels.mid(first, 4), ours);
    EXPECT_EQ(codes.mid(first, 4),
              (QStringList{u"suppliers.manage"_s, u"customers.manage"_s,
                           u"purchase_orders.manage"_s, u"purchase_returns.manage"_s}));
    // Each of them sits after Inventory.
    EXPECT_LT(labels.indexOf(u"Inventory"_s), first);

    // An admin with an empty grant list; the four factories must still give a screen.
    const User admin = make_user(u"Ada"_s, u"admin"_s, {});
    for (qsizetype i = first; i < first + 4; ++i) {
        // The pointer takes over the widget the factory returns, so each screen is destroyed
        // before the next is built.
        std::unique_ptr<QWidget> screen(screen_entries()[i].factory(admin, {}));
        ASSERT_TRUE(screen);
        expect_screen_fits(*screen);
    }

    // The editors fit too.
    prompts.dialogs.push_back([](QDialog &d) {
        // Measured from inside the queued function, while the editor is up; it is then cancelled
        // so that no customer is saved.
        expect_dialog_fits(d);
        press_cancel(d);
    });
    button(*w, u"Add Customer"_s)->click();
}
