/*
 * These tests check paths in the application folder, the store name, PIN hashing, the first admin
 * and the theme setting. Fixtures supply the folder or the database, and the tests change files or
 * rows and then ask the core functions what they see. The store name is remembered between calls,
 * so a test that rewrites its file must set the folder again before the new text counts. Database
 * changes are committed before functions that open their own session read them.
 */
#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "core/permissions.h"
#include "core/pin_hash.h"
#include "core/theme_prefs.h"
#include "services/admin/users.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Replaces the whole file, and the destructor of the QFile flushes and closes it before the caller
// reads it. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
void write_file(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class AppPathsTest : public AppDirTest {};

TEST_F(AppPathsTest, PathsJoinOntoTheApplicationFolder)
{
    EXPECT_EQ(get_app_dir(), dir());
    EXPECT_EQ(app_path(u"pos.db"_s), QDir(dir()).filePath(u"pos.db"_s));
    EXPECT_EQ(app_path(QStringList{u"receipts"_s, u"INV-1.txt"_s}),
              dir() + u"/receipts/INV-1.txt"_s);
    EXPECT_FALSE(QFileInfo::exists(app_path(u"receipts"_s))); // nothing is created
}

TEST_F(AppPathsTest, StoreNameComesFromTheFileOrTheBuildSetting)
{
    // Asked before the test has written a file, so the fallback name answers. The blank cases
    // below expect the same name.
    EXPECT_EQ(get_store_name(), u"Larkspan POS"_s);

    struct Case {
        QByteArray content;
        QString expected;
    };
    // Only the first line counts and its outer spaces are cut. A leading UTF-8 byte order mark is
    // dropped, and the bytes C3 A9 are read as one character, U+00E9.
    const Case cases[] = {
        {"  Corner Shop  \nsecond line\n", u"Corner Shop"_s},
        {"\xEF\xBB\xBFMarch\xC3\xA9 Bio\n", u"March\u00E9 Bio"_s},
        {"   \nShop", u"Larkspan POS"_s}, // a blank first line does not count
        {"", u"Larkspan POS"_s},
    };
    for (const Case &c : cases) {
        write_file(app_path(u"store_name.txt"_s), c.content);
        // Without this call each case would still get the name remembered from the first question
        // above.
        set_app_dir_override(dir()); // a new run reads the file again
        EXPECT_EQ(get_store_name(), c.expected);
    }
}

TEST_F(AppPathsTest, StoreNameIsReadOncePerRun)
{
    write_file(app_path(u"store_name.txt"_s), "First");
    EXPECT_EQ(get_store_name(), u"First"_s);
    // The folder is not set again after this write, so the remembered name must survive it.
    write_file(app_path(u"store_name.txt"_s), "Second");
    EXPECT_EQ(get_store_name(), u"First"_s);
}

TEST(PinHash, Sha256LowerHex)
{
    EXPECT_EQ(hash_pin(u"1234"_s),
              u"03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4"_s);
    EXPECT_EQ(hash_pin(u""_s),
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    // A SHA-256 digest has 32 bytes, written as two lower-case hex digits each, which makes 64
    // characters whatever the length of the PIN.
    const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    for (const QString &pin : {u"0"_s, u"99999999"_s, u"ab12"_s})
        EXPECT_TRUE(hex.match(hash_pin(pin)).hasMatch());
}

class FirstAdminTest : public DbTest {};

TEST_F(FirstAdminTest, CreatedOnceWithEveryPermission)
{
    // The result tells whether a user was created: true on the empty table, false once the admin
    // exists.
    EXPECT_TRUE(ensure_first_admin());
    EXPECT_FALSE(ensure_first_admin());
    auto s = get_session();
    const auto users = dbmap::select<User>(s);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, u"Admin"_s);
    EXPECT_EQ(users[0].role, u"admin"_s);
    EXPECT_EQ(users[0].is_active, true);
    EXPECT_EQ(users[0].pin_hash, hash_pin(default_admin_pin()));
    EXPECT_EQ(get_user_permission_codes(users[0], &s).size(), 15);
}

TEST_F(FirstAdminTest, InactiveUsersKeepTheAdminAway)
{
    {
        auto s = get_session();
        User u;
        u.name = u"Old"_s;
        u.pin_hash = hash_pin(u"1"_s);
        u.is_active = false;
        dbmap::insert(s, u);
        s.commit();
    }
    // One inactive user under another name is enough to stop the creation, because what matters is
    // whether the table has users at all.
    EXPECT_FALSE(ensure_first_admin());
    auto s = get_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM users"), 1);
}

class ThemePrefsTest : public DbTest {};

TEST_F(ThemePrefsTest, FreshInstallIsDarkAndLightCreatesTheRow)
{
    // Reading works without a settings row and gives dark; the row with id 1 appears on the first
    // save.
    EXPECT_EQ(get_theme_mode(), u"dark"_s);
    EXPECT_EQ(set_theme_mode(u"light"_s), u"light"_s);
    EXPECT_EQ(get_theme_mode(), u"light"_s);
    auto s = get_session();
    const auto rows = dbmap::select<StoreSettings>(s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 1);
    // These are optionals, so even an empty string would count as set. The new row must leave them
    // null.
    EXPECT_FALSE(rows[0].address || rows[0].city || rows[0].country || rows[0].phone ||
                 rows[0].email || rows[0].website || rows[0].receipt_printer_name ||
                 rows[0].currency_country || rows[0].currency_code || rows[0].currency_symbol);
}

TEST_F(ThemePrefsTest, AnyOtherModeIsStoredAsDarkAndHandEditsAreReturned)
{
    // The comparison is exact, so a capital letter is enough to miss "light". The return value is
    // the mode that was stored, not the one asked for.
    EXPECT_EQ(set_theme_mode(u"Light"_s), u"dark"_s);
    EXPECT_EQ(set_theme_mode(u"light"_s), u"light"_s);
    EXPECT_EQ(set_theme_mode(u"blue"_s), u"dark"_s);
    EXPECT_EQ(get_theme_mode(), u"dark"_s);
    {
        auto s = get_session();
        // Written past set_theme_mode(), an unknown mode comes back unchanged. Only the empty text
        // further down is read as dark.
        s.exec("UPDATE store_settings SET theme_mode = 'sepia'");
        s.commit();
    }
    EXPECT_EQ(get_theme_mode(), u"sepia"_s);
    {
        auto s = get_session();
        s.exec("UPDATE store_settings SET theme_mode = ''");
        s.commit();
    }
    EXPECT_EQ(get_theme_mode(), u"dark"_s);
    auto s = get_session();
    // Repeated saves update the one row instead of adding more.
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM store_settings"), 1);
}
