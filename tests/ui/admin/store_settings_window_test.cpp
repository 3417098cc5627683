/*
 * Checks the store settings screen by changing its form, calling save_settings() and reading the
 * row with id 1 back from the database. Each open() builds a new window, so a second one shows
 * what a later visit would load, while stored() shows what was really written. Messages to the
 * user are read from the fixture's recorded prompts. Apart from ordinary saves, the tests force a
 * failing write and a lost permission and check that no row appears.
 */
#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "core/currency.h"
#include "core/formatting.h"
#include "services/files/print_service.h"
#include "ui/admin/store_settings_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Store Name is left out, because it is shown in a disabled field and checked on its own.
const QStringList TEXT_FIELDS = {u"Address"_s, u"City"_s,  u"Country"_s,
                                 u"Phone"_s,   u"Email"_s, u"Website"_s};

// Gives nullopt while the row does not exist, which is how the failure tests see that nothing was
// written.
std::optional<StoreSettings> stored()
{
    auto s = get_session();
    return dbmap::find<StoreSettings>(s, 1);
}

} // namespace

class StoreSettingsWindowTest : public UiTest {
protected:
    std::unique_ptr<StoreSettingsWindow> open()
    {
        // The running number serves as name suffix and as PIN: the first window belongs to Owner1
        // with PIN 1, the second to Owner2 with PIN 2. Several windows in one test therefore do
        // not share a PIN.
        ++users_;
        return std::make_unique<StoreSettingsWindow>(make_user(
            u"Owner%1"_s.arg(users_), u"admin"_s, {u"store.manage"_s}, QString::number(users_)));
    }
    int users_ = 0;
};

TEST_F(StoreSettingsWindowTest, FreshInstallationShowsDefaultsAndTheFirstSaveCreatesRowOne)
{
    auto w = open();
    EXPECT_EQ(form_labels(*w), QStringList({u"Store Name"_s, u"Address"_s, u"City"_s,
                                            u"Country"_s, u"Phone"_s, u"Email"_s, u"Website"_s,
                                            u"Currency"_s, u"Receipt Printer"_s}));
    auto *name = form_field<QLineEdit>(*w, u"Store Name"_s);
    EXPECT_EQ(name->text(), get_store_name());
    EXPECT_FALSE(name->isEnabled());
    for (const QString &f : TEXT_FIELDS)
        EXPECT_TRUE(form_field<QLineEdit>(*w, f)->text().isEmpty()) << f.toStdString();
    EXPECT_EQ(w->currency_combo()->currentText(), u"Pakistan \u2014 PKR (Rs.)"_s);
    EXPECT_EQ(w->printer_combo()->currentText(), u"System Default"_s);

    w->save_settings();
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Saved"_s);
    EXPECT_EQ(prompts.last().text, u"Store settings updated."_s);
    const auto row = stored();
    // Fatal, because the row is dereferenced below.
    ASSERT_TRUE(row);
    // Blank fields are stored as NULL, not as empty text, and so is the printer choice "System
    // Default".
    for (const OptText *v : {&row->address, &row->city, &row->country, &row->phone, &row->email,
                             &row->website, &row->receipt_printer_name})
        EXPECT_FALSE(v->has_value());
    EXPECT_EQ(row->currency_country, u"Pakistan"_s);
    EXPECT_EQ(row->currency_code, u"PKR"_s);
    // The stored symbol keeps its trailing space, which the list leaves out.
    EXPECT_EQ(row->currency_symbol, u"Rs. "_s);
    EXPECT_EQ(row->theme_mode, u"dark"_s);
}

TEST_F(StoreSettingsWindowTest, CurrencyListAndCodeOnlyMatchOnReload)
{
    auto w = open();
    // Both counts are fatal checks, because the loop below indexes the two lists up to 130.
    ASSERT_EQ(w->currency_combo()->count(), 131);
    ASSERT_EQ(CURRENCIES().size(), 131);
    for (int i = 0; i < 131; ++i) {
        const CurrencyEntry &c = CURRENCIES()[i];
        // The entry for Pakistan with the code PKR and the symbol "Rs. " ends in "(Rs.)", as the
        // symbol is trimmed for display only.
        EXPECT_EQ(w->currency_combo()->itemText(i),
                  c.country + u" \u2014 "_s + c.code + u" ("_s + c.symbol.trimmed() + u")"_s);
    }
    choose(*w, u"Currency"_s, u"Belgium \u2014 EUR (\u20AC)"_s);
    w->save_settings();
    EXPECT_EQ(stored()->currency_country, u"Belgium"_s);
    EXPECT_EQ(stored()->currency_code, u"EUR"_s);
    // The symbol is in use at once, without a restart.
    EXPECT_EQ(fmt_money(2345.5), u"\u20AC2,345.50"_s);

    // Belgium and Austria share the code EUR, and loading goes by the code alone. The new window
    // therefore selects Austria, the first entry with that code, and saving it replaces the stored
    // country.
    auto again = open();
    EXPECT_EQ(again->currency_combo()->currentText(), u"Austria \u2014 EUR (\u20AC)"_s);
    again->save_settings();
    EXPECT_EQ(stored()->currency_country, u"Austria"_s);

    // A code no longer listed selects the first entry.
    {
        auto s = get_session();
        s.exec("UPDATE store_settings SET currency_code = 'XXX' WHERE id = 1");
        s.commit();
    }
    EXPECT_EQ(open()->currency_combo()->currentIndex(), 0);
}

TEST_F(StoreSettingsWindowTest, TextIsTrimmedBlanksAreNullAndTheThemeIsLeftAlone)
{
    // The values go by position. The row starts with a light theme and a printer name that is not
    // expected on the machine running the test.
    insert_row(StoreSettings{1, u"Old street"_s, {}, {}, {}, {}, {}, u"Gone Printer"_s,
                             u"light"_s, u"Pakistan"_s, u"PKR"_s, u"Rs. "_s, {}, {}});
    auto w = open();
    EXPECT_EQ(form_field<QLineEdit>(*w, u"Address"_s)->text(), u"Old street"_s);
    // A printer that is no longer installed shows as the system default.
    EXPECT_EQ(w->printer_combo()->currentText(), u"System Default"_s);
    // Spaces alone count as blank, so the stored "Old street" has to turn into NULL.
    set_text(*w, u"Address"_s, u"   "_s);
    // Only the outer spaces go; the angle brackets must be stored as typed.
    set_text(*w, u"City"_s, u"  Lahore <Old Town>  "_s);
    set_text(*w, u"Email"_s, u"not an email"_s);
    // A disabled field can still be set from code. Saving must ignore it, which the last check
    // confirms with a new window.
    set_text(*w, u"Store Name"_s, u"Typed over"_s);
    w->save_settings();
    const auto row = stored();
    EXPECT_FALSE(row->address.has_value());
    EXPECT_EQ(row->city, u"Lahore <Old Town>"_s);
    EXPECT_EQ(row->email, u"not an email"_s);
    // The missing printer was shown as the system default, so saving replaces its stored name with
    // NULL.
    EXPECT_FALSE(row->receipt_printer_name.has_value());
    EXPECT_EQ(row->theme_mode, u"light"_s);
    EXPECT_EQ(get_store_name(), form_field<QLineEdit>(*open(), u"Store Name"_s)->text());
}

TEST_F(StoreSettingsWindowTest, PrinterListAndHintFollowTheSystem)
{
    auto w = open();
    // The expected entries come from the same system calls the program has, so the test works with
    // whatever printers a machine has.
    QStringList expected = {u"System Default"_s};
    expected << list_available_printers();
    EXPECT_EQ(combo_items(w->printer_combo()), expected);
    const auto default_printer = get_default_printer_name();
    EXPECT_EQ(w->printer_hint()->text(),
              default_printer ? u"System default printer: "_s + *default_printer
                              : u"No default printer detected on this PC."_s);
    // Plain text keeps a printer name that contains angle brackets from being read as markup.
    EXPECT_EQ(w->printer_hint()->textFormat(), Qt::PlainText);
    // With no printer installed the list holds only "System Default", and this part is skipped.
    if (w->printer_combo()->count() > 1) {
        // An installed printer is saved by name and selected again on the next visit.
        w->printer_combo()->setCurrentIndex(1);
        w->save_settings();
        EXPECT_EQ(stored()->receipt_printer_name, w->printer_combo()->itemText(1));
        EXPECT_EQ(open()->printer_combo()->currentIndex(), 1);
    }
}

TEST_F(StoreSettingsWindowTest, FailedSaveRollsBackAndSaysSo)
{
    {
        auto s = get_session();
        // Makes SQLite itself refuse the write. The trigger covers INSERT only, which is enough
        // because no row exists yet and the first save has to insert one.
        s.exec("CREATE TRIGGER locked BEFORE INSERT ON store_settings "
               "BEGIN SELECT RAISE(ABORT, 'settings are locked'); END");
        s.commit();
    }
    auto w = open();
    w->save_settings();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    // The last part is the text raised by the trigger, passed on to the user.
    EXPECT_EQ(prompts.last().text, u"Could not save store settings: settings are locked"_s);
    EXPECT_TRUE(prompts.of_kind(u"information"_s).empty());
    EXPECT_FALSE(stored().has_value());
}

TEST_F(StoreSettingsWindowTest, SaveChecksThePermissionAgainAndTheScreenFits)
{
    auto w = open();
    {
        // The permission is removed while the window is already open, so only a check at the time
        // of saving can notice it.
        auto s = get_session();
        s.exec("DELETE FROM user_permissions");
        s.commit();
    }
    w->save_settings();
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
    EXPECT_FALSE(stored().has_value());

    w->show();
    QApplication::processEvents();
    // The larger of the hint and the fixed minimum counts, here too with at most 1136 pixels of
    // width.
    const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(min.width(), 1366 - 230);
    EXPECT_LE(min.height(), 720);
}
