/*
 * These tests follow permissions from the built-in catalogue through the database to the check on
 * a user. Seeding copies the catalogue into rows, granting a role template links a user to those
 * rows, and the checks read the links alone. A role name on a user therefore gives no rights until
 * its template has been granted. Several tests leave out a commit or pass in their own session to
 * show which session a function works in.
 */
#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "core/permissions.h"

using namespace Qt::StringLiterals;

namespace {
// Stores a user with a role name but without grants. The hash is filler text, as no PIN is checked
// here.
User add_user(const QString &name, const QString &role)
{
    auto s = get_session();
    User u;
    u.name = name;
    u.role = role;
    u.pin_hash = u"h"_s;
    dbmap::insert(s, u);
    s.commit();
    return u;
}

// A set lets the tests compare codes without regard to their order.
QSet<QString> codes_of(const QString &role)
{
    const QStringList list = role_template_codes(role);
    return QSet<QString>(list.begin(), list.end());
}
} // namespace

class PermissionsTest : public DbTest {};

TEST_F(PermissionsTest, SeedingInsertsTheCatalogueInOrderOnce)
{
    seed_permissions(); // the fixture has seeded once already
    auto s = get_session();
    const auto rows = dbmap::select<Permission>(s, "ORDER BY id");
    ASSERT_EQ(rows.size(), 15u);
    for (qsizetype i = 0; i < 15; ++i) {
        // Ids start at 1 and follow the catalogue, so index 0 has id 1 and index 14 has id 15.
        EXPECT_EQ(rows[i].id, i + 1);
        EXPECT_EQ(rows[i].code, PERMISSIONS()[i].code);
        EXPECT_EQ(rows[i].name, PERMISSIONS()[i].name);
        EXPECT_EQ(rows[i].description, PERMISSIONS()[i].description);
    }
    EXPECT_EQ(rows.front().code, u"sales.create"_s);
    EXPECT_EQ(rows.back().code, u"backup.manage"_s);
    EXPECT_EQ(rows[12].name, u"Manage Users & Permissions"_s);
}

TEST_F(PermissionsTest, SeedingKeepsEditedRowsAndAddsOnlyMissingCodes)
{
    {
        auto s = get_session();
        s.exec("UPDATE permissions SET name = 'Renamed' WHERE code = 'reports.view'");
        s.exec("DELETE FROM permissions WHERE code = 'sales.void'");
        // Counting the ids: the catalogue holds 1 to 15, this row takes 16, and the deleted code
        // returns as 17. The number of rows goes from 15 to 14, back to 15 with this one, and to
        // 16 after seeding.
        s.exec("INSERT INTO permissions (code, name) VALUES ('old.code', 'Old')");
        s.commit();
    }
    seed_permissions();
    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<QString>(s, "SELECT name FROM permissions WHERE code = 'reports.view'"),
              u"Renamed"_s);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM permissions"), 16);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT id FROM permissions WHERE code = 'sales.void'"),
              17); // re-added after the others
}

TEST_F(PermissionsTest, SeedingUsesTheCallersSessionWithoutClosingIt)
{
    auto s = get_session();
    s.exec("DELETE FROM permissions");
    // The delete is not committed, so only work in this same session sees the empty table and
    // fills it again. The count after it would fail if the session had been closed.
    seed_permissions(&s);
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM permissions"), 15);
}

TEST_F(PermissionsTest, TemplatesHaveTheirCodes)
{
    ASSERT_EQ(ROLE_TEMPLATES().size(), 3);
    EXPECT_EQ(ROLE_TEMPLATES()[0].role, u"admin"_s);
    EXPECT_EQ(ROLE_TEMPLATES()[1].role, u"manager"_s);
    EXPECT_EQ(ROLE_TEMPLATES()[2].role, u"cashier"_s);
    EXPECT_EQ(role_template_codes(u"admin"_s).size(), 15);
    EXPECT_EQ(role_template_codes(u"admin"_s).front(), u"sales.create"_s);
    const auto manager = codes_of(u"manager"_s);
    EXPECT_EQ(manager.size(), 13);
    EXPECT_FALSE(manager.contains(u"users.manage"_s));
    EXPECT_FALSE(manager.contains(u"backup.manage"_s));
    EXPECT_EQ(codes_of(u"cashier"_s),
              (QSet<QString>{u"sales.create"_s, u"returns.process"_s, u"inventory.view"_s}));
    // An unknown role gives an empty list, not an error.
    EXPECT_TRUE(role_template_codes(u"owner"_s).isEmpty());
}

TEST_F(PermissionsTest, GrantingATemplateReplacesEveryGrant)
{
    const User u = add_user(u"Mia"_s, u"cashier"_s);
    struct Case {
        QString role;
        QSet<QString> expected;
    };
    // The order matters: going from 15 codes to 13 and then to 3 would reveal grants left over
    // from the role before. A name without a template removes them all.
    const std::vector<Case> cases = {
        {u"admin"_s, codes_of(u"admin"_s)},
        {u"manager"_s, codes_of(u"manager"_s)},
        {u"cashier"_s, codes_of(u"cashier"_s)},
        {u"Admin"_s, {}}, // names are exact
        {u"nobody"_s, {}},
    };
    for (const Case &c : cases) {
        {
            // The test does not commit here, yet the grants are read back after this session has
            // ended, so they must have been saved by then.
            auto s = get_session();
            grant_role_template(s, u, c.role);
        }
        EXPECT_EQ(get_user_permission_codes(u), c.expected) << c.role.toStdString();
        auto s = get_session();
        // Counts rows because a set of codes would hide a grant stored twice. Only this one user
        // has grants, so the whole table can be counted.
        EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM user_permissions"),
                  c.expected.size());
    }
}

TEST_F(PermissionsTest, TemplateCodeWithoutARowIsSkipped)
{
    const User u = add_user(u"Lee"_s, u"admin"_s);
    {
        auto s = get_session();
        // Granting in the same session sees this delete before any commit. The missing row costs
        // one code, 15 down to 14, and does not stop the others from being granted.
        s.exec("DELETE FROM permissions WHERE code = 'backup.manage'");
        grant_role_template(s, u, u"admin"_s);
    }
    const auto codes = get_user_permission_codes(u);
    EXPECT_EQ(codes.size(), 14);
    EXPECT_FALSE(codes.contains(u"backup.manage"_s));
}

TEST_F(PermissionsTest, ChecksReadOnlyTheGrants)
{
    const User u = add_user(u"Ana"_s, u"admin"_s); // role alone grants nothing
    EXPECT_FALSE(user_has_permission(u, u"users.manage"_s));
    EXPECT_TRUE(get_user_permission_codes(u).isEmpty());
    {
        auto s = get_session();
        grant_role_template(s, u, u"cashier"_s);
        // Switches the user off after the grant, leaving the grant rows untouched.
        s.exec("UPDATE users SET is_active = 0");
        s.commit();
    }
    EXPECT_TRUE(user_has_permission(u, u"sales.create"_s)); // is_active plays no part
    EXPECT_FALSE(user_has_permission(u, u"reports.view"_s));
    EXPECT_FALSE(user_has_permission(u, u"no.such"_s));
    // Without a user the answer is no for each code in the catalogue, so callers may ask before
    // anyone has signed in.
    for (const PermissionDef &p : PERMISSIONS())
        EXPECT_FALSE(user_has_permission(nullptr, p.code));
}
