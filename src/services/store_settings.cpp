/*
 * Reads the store profile and builds its one-line address, skipping the gaps.
 */
#include "services/store_settings.h"

#include "core/database/mapper.h"

#include <QStringList>

using namespace Qt::StringLiterals;

StoreSettings load_store_settings(Session *session)
{
    if (session)
        return dbmap::find<StoreSettings>(*session, 1).value_or(StoreSettings{});
    auto s = get_session();
    return dbmap::find<StoreSettings>(s, 1).value_or(StoreSettings{});
}

QString store_address_line(const StoreSettings &settings)
{
    QStringList parts;
    // Null and empty parts both drop out before joining, so "1 Main St", null, "Kenya" gives "1
    // Main St, Kenya".
    for (const OptText *part : {&settings.address, &settings.city, &settings.country})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    return parts.join(u", "_s);
}
