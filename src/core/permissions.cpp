/*
 * Defines the permission codes and role templates, stores them, and answers what a user may do.
 * The codes must first be seeded into the permissions table, because grant_role_template links a
 * user to rows found there and skips codes without one. Checks then read only the stored grants,
 * so editing a template does not affect users until it is granted again. Functions that take a
 * session pointer open their own session when it is null.
 */
#include "core/permissions.h"

#include "core/database/mapper.h"
#include "core/database/session.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Runs `work` on the caller's session, or on a session of its own that is closed afterwards.
template <class F>
auto with_session(Session *given, F &&work)
{
    if (given)
        return work(*given);
    // The session is destroyed on return, so work must return a value that does not depend on it.
    // Both returns must also have the same type, since the return type is deduced.
    auto own = get_session();
    return work(own);
}

} // namespace

const QList<PermissionDef> &PERMISSIONS()
{
    static const QList<PermissionDef> list = {
        {u"sales.create"_s, u"Make Sales"_s, u"Use the sale/checkout screen"_s},
        {u"sales.void"_s, u"Void Sales"_s, u"Void a sale or clear an in-progress cart"_s},
        {u"sales.discount"_s, u"Apply Discounts"_s, u"Apply manual discounts at checkout"_s},
        {u"returns.process"_s, u"Process Returns"_s,
         u"Look up past sales and process returns/refunds"_s},
        {u"inventory.view"_s, u"View Inventory"_s, u"View product list and stock levels"_s},
        {u"inventory.manage"_s, u"Manage Inventory"_s,
         u"Create/edit/deactivate products and categories"_s},
        {u"inventory.adjust"_s, u"Adjust Stock"_s,
         u"Make manual stock adjustments (damage, correction, etc.)"_s},
        {u"suppliers.manage"_s, u"Manage Suppliers"_s, u"Create/edit supplier records"_s},
        {u"customers.manage"_s, u"Manage Customers"_s, u"Create/edit customer records"_s},
        {u"purchase_orders.manage"_s, u"Manage Purchase Orders"_s,
         u"Create POs and receive stock against them"_s},
        {u"purchase_returns.manage"_s, u"Purchase Returns"_s, u"Return stock to suppliers"_s},
        {u"reports.view"_s, u"View Reports"_s, u"Access the reports module"_s},
        {u"users.manage"_s, u"Manage Users & Permissions"_s,
         u"Create users and assign permissions"_s},
        {u"store.manage"_s, u"Store Setup"_s, u"Edit store address, phone, email, website"_s},
        {u"backup.manage"_s, u"Backup & Restore"_s, u"Create and restore full database backups"_s},
    };
    return list;
}

const QList<RoleTemplate> &ROLE_TEMPLATES()
{
    static const QList<RoleTemplate> list = [] {
        // The admin template is built from the full list, so a code added there joins it
        // automatically; the manager and cashier lists must be extended by hand.
        QStringList all;
        for (const PermissionDef &p : PERMISSIONS())
            all << p.code;
        return QList<RoleTemplate>{
            {u"admin"_s, all},
            {u"manager"_s,
             {u"sales.create"_s, u"sales.void"_s, u"sales.discount"_s, u"returns.process"_s,
              u"inventory.view"_s, u"inventory.manage"_s, u"inventory.adjust"_s,
              u"suppliers.manage"_s, u"customers.manage"_s, u"purchase_orders.manage"_s,
              u"purchase_returns.manage"_s, u"reports.view"_s, u"store.manage"_s}},
            {u"cashier"_s, {u"sales.create"_s, u"returns.process"_s, u"inventory.view"_s}},
        };
    }();
    return list;
}

QStringList role_template_codes(const QString &role)
{
    for (const RoleTemplate &t : ROLE_TEMPLATES())
        if (t.role == role)
            return t.codes;
    // An unknown role, or one in different letter case, gets no codes.
    return {};
}

void seed_permissions(Session *session)
{
    with_session(session, [](Session &s) {
        // One statement per code: a code that is already there, or that another program adds at
        // the same moment, is left as it is.
        auto st = s.prepare("INSERT INTO permissions (code, name, description) VALUES (?, ?, ?) "
                            "ON CONFLICT (code) DO NOTHING");
        for (const PermissionDef &def : PERMISSIONS()) {
            // The statement is prepared once and run for each code, so it has to be made ready
            // again before the next values are bound.
            st.reset();
            dbmap::bind_all(st, def.code, def.name, def.description);
            st.exec();
        }
        // Commits the caller's session too when one was given, along with whatever else is pending
        // on it.
        s.commit();
    });
}

// Replaces the user's grants rather than adding to them: individually given permissions are lost,
// and an unknown role leaves the user with none. The user must already have an id.
void grant_role_template(Session &s, const User &user, const QString &role)
{
    auto del = s.prepare("DELETE FROM user_permissions WHERE user_id = ?");
    del.bind(1, user.id);
    del.exec();
    const QStringList codes = role_template_codes(role);
    // Rows in the permissions table's order; a template code without a row is skipped.
    const auto perms = dbmap::select<Permission>(s, "ORDER BY id");
    for (const Permission &p : perms) {
        if (!codes.contains(p.code))
            continue;
        UserPermission grant;
        grant.user_id = user.id;
        grant.permission_id = p.id;
        dbmap::insert(s, grant);
    }
    // Comes after both the delete and the inserts, so the old grants and their replacements are
    // committed together.
    s.commit();
}

bool user_has_permission(const User *user, const QString &code, Session *session)
{
    if (!user)
        return false;
    return with_session(session, [&](Session &s) {
        // Only the presence of a row matters, so the query selects a constant and stops at the
        // first match. No row means no permission, and so does a code that was never seeded.
        return dbmap::scalar<int64_t>(s,
                                      "SELECT 1 FROM user_permissions up JOIN permissions p "
                                      "ON p.id = up.permission_id "
                                      "WHERE up.user_id = ? AND p.code = ? LIMIT 1",
                                      user->id, code)
            .has_value();
    });
}

bool user_has_permission(const User &user, const QString &code, Session *session)
{
    return user_has_permission(&user, code, session);
}

// Fetches the codes in one query, which suits a caller with several to test. A user without grants
// gets an empty set.
QSet<QString> get_user_permission_codes(const User &user, Session *session)
{
    return with_session(session, [&](Session &s) {
        QSet<QString> codes;
        auto st = s.prepare("SELECT p.code FROM user_permissions up JOIN permissions p "
                            "ON p.id = up.permission_id WHERE up.user_id = ?");
        st.bind(1, user.id);
        while (st.executeStep()) {
            QString code;
            dbmap::read_value(st.getColumn(0), code);
            codes.insert(code);
        }
        return codes;
    });
}

QString capitalised_role(const QString &role)
{
    if (role.isEmpty())
        return role;
    // Lowers the rest as well as raising the first letter: mANAGER becomes Manager.
    return role.left(1).toUpper() + role.mid(1).toLower();
}
