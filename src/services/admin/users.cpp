/*
 * Keeps the users table and each user's permission grants, and creates the first administrator on
 * an empty database. Every operation opens its own session, and what it wrote is discarded unless
 * it reaches the commit. Editing a user and flipping the active flag both count the active user
 * managers before writing and again afterwards, and give the change up if the last one would be
 * lost.
 */
#include "services/admin/users.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "core/permissions.h"
#include "core/pin_hash.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

bool ensure_first_admin()
{
    auto s = get_session();
    // Inactive users count too, so a database whose users are all switched off gets no new
    // administrator.
    const auto count = dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM users").value_or(0);
    if (count > 0)
        return false;
    User admin;
    admin.name = u"Admin"_s;
    admin.role = u"admin"_s;
    admin.pin_hash = hash_pin(default_admin_pin());
    admin.is_active = true;
    dbmap::insert(s, admin);
    // The grants go in before the commit, so an administrator without permissions is never left
    // behind by a failure here.
    grant_role_template(s, admin, u"admin"_s);
    s.commit();
    return true;
}

namespace users {

namespace {

const QString USERS_MANAGE = u"users.manage"_s;

// Active users holding users.manage. The first administrator is created only on an empty
// database, so once this reaches 0 nobody can ever manage users again.
int64_t active_user_managers(Session &s)
{
    // DISTINCT counts a user once even if the same grant is stored twice; a null is_active does
    // not count as active.
    return dbmap::scalar<int64_t>(s,
                                  "SELECT COUNT(DISTINCT u.id) FROM users u "
                                  "JOIN user_permissions up ON up.user_id = u.id "
                                  "JOIN permissions p ON p.id = up.permission_id "
                                  "WHERE p.code = ? AND u.is_active = 1",
                                  USERS_MANAGE)
        .value_or(0);
}

// Compares hashes, so it relies on hash_pin giving the same result for the same PIN. Inactive
// users' PINs count as taken as well.
bool pin_taken(Session &s, const QString &pin_hash, int64_t except_id)
{
    return dbmap::scalar<int64_t>(s, "SELECT 1 FROM users WHERE pin_hash = ? AND id != ? LIMIT 1",
                                  pin_hash, except_id)
        .has_value();
}

// The whole set is replaced: an empty `codes` leaves the user with no grants.
void replace_grants(Session &s, int64_t user_id, const QSet<QString> &codes)
{
    auto del = s.prepare("DELETE FROM user_permissions WHERE user_id = ?");
    del.bind(1, user_id);
    del.exec();
    // Only codes that have a permissions row are granted.
    for (const Permission &p : dbmap::select<Permission>(s, "ORDER BY id")) {
        if (!codes.contains(p.code))
            continue;
        UserPermission grant;
        grant.user_id = user_id;
        grant.permission_id = p.id;
        dbmap::insert(s, grant);
    }
}

// Commits unless the change took the last active user manager away; the session's destructor
// then discards everything it wrote.
SaveOutcome commit_unless_locked_out(Session &s, int64_t managers_before)
{
    // The count runs in the same session and so sees the uncommitted change. Going from 1 manager
    // to 0 is refused; going from 0 to 0 is let through, as the change took nobody away.
    if (managers_before > 0 && active_user_managers(s) == 0)
        return SaveOutcome::NoUserManagerLeft;
    s.commit();
    return SaveOutcome::Saved;
}

} // namespace

std::vector<UserListRow> list_users()
{
    auto s = get_session();
    // Null roles read as empty and null flags as inactive. Counting grants in a subquery keeps
    // users who have none in the list, with 0.
    auto st = s.prepare("SELECT u.id, u.name, coalesce(u.role, ''), coalesce(u.is_active, 0), "
                        "(SELECT COUNT(*) FROM user_permissions up WHERE up.user_id = u.id) "
                        "FROM users u ORDER BY u.name, u.id");
    std::vector<UserListRow> rows;
    while (st.executeStep()) {
        UserListRow r;
        r.id = st.getColumn(0).getInt64();
        dbmap::read_value(st.getColumn(1), r.name);
        dbmap::read_value(st.getColumn(2), r.role);
        r.is_active = st.getColumn(3).getInt64() != 0;
        r.permission_count = st.getColumn(4).getInt64();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<User> find_user(int64_t id)
{
    auto s = get_session();
    return dbmap::find<User>(s, id);
}

bool is_typable_pin(const QString &pin)
{
    if (pin.isEmpty() || pin.size() > 8)
        return false;
    // A plain range test, because QChar::isDigit would also accept the digits of other scripts.
    for (QChar c : pin)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

SaveOutcome add_user(const UserData &data)
{
    auto s = get_session();
    const QString pin_hash = hash_pin(data.pin);
    // The new user has no id yet, so 0 stands in for the id to leave out.
    if (pin_taken(s, pin_hash, 0))
        return SaveOutcome::DuplicatePin;
    User user;
    user.name = data.name;
    user.role = data.role;
    user.pin_hash = pin_hash;
    user.is_active = data.is_active;
    dbmap::insert(s, user);
    replace_grants(s, user.id, data.permission_codes);
    // No manager count is needed here: adding a user cannot lower it.
    s.commit();
    return SaveOutcome::Saved;
}

SaveOutcome update_user(int64_t id, const UserData &data)
{
    auto s = get_session();
    auto user = dbmap::find<User>(s, id);
    if (!user)
        throw std::runtime_error("The user no longer exists.");
    if (!data.pin.isEmpty()) {
        const QString pin_hash = hash_pin(data.pin);
        if (pin_taken(s, pin_hash, id))
            return SaveOutcome::DuplicatePin;
        user->pin_hash = pin_hash;
    }
    // Must be taken before the update and the new grants, or there would be nothing to compare
    // with.
    const int64_t managers_before = active_user_managers(s);
    user->name = data.name;
    user->role = data.role;
    user->is_active = data.is_active;
    dbmap::update(s, *user);
    replace_grants(s, id, data.permission_codes);
    return commit_unless_locked_out(s, managers_before);
}

std::optional<SaveOutcome> toggle_user_active(int64_t id)
{
    auto s = get_session();
    auto user = dbmap::find<User>(s, id);
    if (!user)
        return std::nullopt;
    const int64_t managers_before = active_user_managers(s);
    // A null flag counts as inactive, so the first flip switches the user on.
    user->is_active = !user->is_active.value_or(false);
    dbmap::update(s, *user);
    return commit_unless_locked_out(s, managers_before);
}

} // namespace users
