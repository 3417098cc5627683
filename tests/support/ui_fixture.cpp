#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "core/pin_hash.h"

User UiTest::make_user(const QString &name, const QString &role, const QStringList &codes,
                       const QString &pin)
{
    auto s = get_session();
    User u;
    u.name = name;
    u.role = role;
    u.pin_hash = hash_pin(pin);
    u.is_active = true;
    dbmap::insert(s, u);
    for (const QString &code : codes) {
        const auto pid =
            dbmap::scalar<int64_t>(s, "SELECT id FROM permissions WHERE code = ?", code);
        EXPECT_TRUE(pid.has_value()) << code.toStdString();
        if (!pid)
            continue;
        UserPermission g;
        g.user_id = u.id;
        g.permission_id = *pid;
        dbmap::insert(s, g);
    }
    s.commit();
    return *dbmap::find<User>(s, u.id);
}
