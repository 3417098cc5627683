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

QString set_theme_mode(const QString &mode)
{
    const QString normalised = mode == u"light"_s ? u"light"_s : u"dark"_s;
    auto s = get_session();
    auto row = dbmap::find<StoreSettings>(s, 1);
    if (!row) {
        StoreSettings fresh;
        fresh.id = 1;
        fresh.theme_mode = normalised;
        dbmap::insert(s, fresh);
    } else {
        row->theme_mode = normalised;
        dbmap::update(s, *row);
    }
    s.commit();
    return normalised;
}
