// Row 1 of store_settings as the store profile and the theme create and change it.

#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "core/theme_prefs.h"
#include "services/admin/store_settings.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

// Checks what save_store_settings, set_theme_mode and ensure_store_settings_row leave in the
// store_settings table. Each case empties the table, may put an older row in place, runs its write
// twice and compares the whole table, as text from stored_rows, with one expected line. Because
// all rows are compared, a write that adds a second row fails just as one that stores a wrong
// value does.
class StoreSettingsRow : public DbTest
{
};

// Every row of the table, each column shown as its value or "null".
QStringList stored_rows()
{
    // The quotes keep an empty text ('') apart from a null, and make blanks at either end visible,
    // as in 'Rs. '.
    const auto text = [](const OptText &v) { return v ? u"'"_s + *v + u"'"_s : u"null"_s; };
    const auto flag = [](const OptBool &v) {
        return v ? (*v ? u"true"_s : u"false"_s) : u"null"_s;
    };
    auto s = get_session();
    QStringList out;
    for (const StoreSettings &r : dbmap::select<StoreSettings>(s, "ORDER BY id"))
        out << QStringList{QString::number(r.id), text(r.address),
                           text(r.city),          text(r.country),
                           text(r.phone),         text(r.email),
                           text(r.website),       text(r.receipt_printer_name),
                           text(r.theme_mode),    text(r.currency_country),
                           text(r.currency_code), text(r.currency_symbol),
                           flag(r.blind_count),   flag(r.drawer_through_printer)}
                   .join(u'|');
    return out;
}

// The address must come back trimmed as 'Main St' and the blank city as null, while the currency
// symbol keeps its trailing blank. drawer_through_printer is left unset here, and the saved row
// shows it as false, even over a stored true.
StoreSettings profile()
{
    StoreSettings v;
    v.address = u"  Main St "_s;
    v.city = u"  "_s;
    v.currency_country = u"Pakistan"_s;
    v.currency_code = u"PKR"_s;
    v.currency_symbol = u"Rs. "_s;
    v.blind_count = true;
    return v;
}

// The theme is light because new rows get dark: a profile save that reset the theme would show.
void insert_light_row()
{
    auto s = get_session();
    StoreSettings row;
    row.id = 1;
    row.address = u"Old street"_s;
    row.theme_mode = u"light"_s;
    row.drawer_through_printer = true;
    dbmap::insert(s, row);
    s.commit();
}

} // namespace

// A fresh file gains row 1 with the application defaults, whichever write comes first; a row
// that is there keeps what neither write sets.
TEST_F(StoreSettingsRow, WritesCreateRowOneOnceAndKeepWhatTheyDoNotSet)
{
    const struct {
        const char *what;
        std::function<void()> before;
        std::function<void()> write;
        QString row;
    } cases[] = {
        {"the profile saved on a fresh file", [] {}, [] { save_store_settings(profile()); },
         u"1|'Main St'|null|null|null|null|null|null|'dark'|'Pakistan'|'PKR'|'Rs. '|true|false"_s},
        {"the theme set on a fresh file", [] {}, [] { set_theme_mode(u"light"_s); },
         u"1|null|null|null|null|null|null|null|'light'|null|null|null|null|null"_s},
        {"the profile saved over a row", insert_light_row, [] { save_store_settings(profile()); },
         u"1|'Main St'|null|null|null|null|null|null|'light'|'Pakistan'|'PKR'|'Rs. '|true|false"_s},
        {"the theme set over a row", insert_light_row, [] { set_theme_mode(u"dark"_s); },
         u"1|'Old street'|null|null|null|null|null|null|'dark'|null|null|null|null|true"_s},
        {"the row made sure of twice", [] {},
         [] {
             auto s = get_session();
             ensure_store_settings_row(s);
             // The second call runs before the commit, so it has to notice the row the first one
             // added in this same session.
             ensure_store_settings_row(s);
             s.commit();
         },
         u"1|null|null|null|null|null|null|null|'dark'|null|null|null|null|null"_s},
        {"the row made sure of when it is there", insert_light_row,
         [] {
             auto s = get_session();
             ensure_store_settings_row(s);
             s.commit();
         },
         u"1|'Old street'|null|null|null|null|null|null|'light'|null|null|null|null|true"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends this session before the case opens its own.
            auto s = get_session();
            s.exec("DELETE FROM store_settings");
            s.commit();
        }
        c.before();
        c.write();
        c.write(); // a second time changes nothing more
        EXPECT_EQ(stored_rows(), QStringList{c.row});
    }
}
