/*
 * Reads and writes the theme mode kept in row 1 of store_settings. Reading never creates that row;
 * writing first ensures it exists, then updates it in the same session.
 */
#include "core/theme_prefs.h"

#include "core/database/mapper.h"

using namespace Qt::StringLiterals;

QString get_theme_mode()
{
    auto s = get_session();
    const auto mode =
        dbmap::scalar<QString>(s, "SELECT theme_mode FROM store_settings WHERE id = 1");
    if (!mode || mode->isEmpty())
        return u"dark"_s;
    return *mode;
}

// Leaves the commit to the caller.
void ensure_store_settings_row(Session &s)
{
    StoreSettings fresh;
    apply_defaults(fresh);
    // Two programs may both find the row missing; the second one's insert does nothing.
    auto st = s.prepare("INSERT INTO store_settings (id, theme_mode) VALUES (1, ?) "
                        "ON CONFLICT (id) DO NOTHING");
    dbmap::bind_all(st, fresh.theme_mode);
    st.exec();
}

QString set_theme_mode(const QString &mode)
{
    const QString normalised = mode == u"light"_s ? u"light"_s : u"dark"_s;
    auto s = get_session();
    // Must come before the find, whose result is dereferenced; the commit below covers both the
    // insert and the update.
    ensure_store_settings_row(s);
    auto row = dbmap::find<StoreSettings>(s, 1);
    row->theme_mode = normalised;
    dbmap::update(s, *row);
    s.commit();
    return normalised;
}
