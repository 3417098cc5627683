/*
 * Seeds an empty users table with one administrator, in a single session.
 */
#include "services/users.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "core/permissions.h"
#include "core/pin_hash.h"

using namespace Qt::StringLiterals;

bool ensure_first_admin()
{
    auto s = get_session();
    const auto count = dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM users").value_or(0);
    // Inactive users count too: a table holding just disabled accounts gets no new administrator.
    if (count > 0)
        return false;
    User admin;
    admin.name = u"Admin"_s;
    admin.role = u"admin"_s;
    admin.pin_hash = hash_pin(default_admin_pin());
    admin.is_active = true;
    dbmap::insert(s, admin);
    grant_role_template(s, admin, u"admin"_s);
    // One commit covers both the user row and its grants.
    s.commit();
    return true;
}
