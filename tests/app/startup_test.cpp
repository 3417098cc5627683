#include "core/app_paths.h"
#include "core/pin_hash.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

std::string dump(const QString &db_path)
{
    SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
    std::string out;
    SQLite::Statement st(db, "SELECT type, name, IFNULL(sql, '') FROM sqlite_master ORDER BY name");
    while (st.executeStep())
        out += st.getColumn(0).getString() + "|" + st.getColumn(1).getString() + "|" +
               st.getColumn(2).getString() + "\n";
    for (const char *table : {"users", "permissions", "user_permissions"}) {
        SQLite::Statement rows(db, std::string("SELECT * FROM ") + table + " ORDER BY id");
        while (rows.executeStep()) {
            for (int i = 0; i < rows.getColumnCount(); ++i)
                out += rows.getColumn(i).getString() + ",";
            out += "\n";
        }
    }
    return out;
}

bool admin_ready(const QString &db_path)
{
    if (!QFileInfo::exists(db_path))
        return false;
    try {
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT COUNT(*) FROM user_permissions");
        return st.executeStep() && st.getColumn(0).getInt() == 15;
    } catch (const std::exception &) {
        return false;
    }
}

// Starts the program with another working directory and lets it run until its database is
// set up (it then waits at its first window, which is ended here) or until it exits.
void run_once(const QString &exe, const QString &workdir, const QString &db_path)
{
    QProcess p;
    p.setWorkingDirectory(workdir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && p.state() != QProcess::NotRunning && !admin_ready(db_path))
        p.waitForFinished(50);
    // Give a running program a moment to go past set-up before it is ended.
    if (p.state() != QProcess::NotRunning) {
        p.waitForFinished(1000);
        p.kill();
        p.waitForFinished(5000);
    } else {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

} // namespace

TEST(Startup, CreatesTheDatabaseBesideTheExecutableOnce)
{
    QTemporaryDir install;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(install.isValid() && elsewhere.isValid());
    const QString exe = QDir(install.path()).filePath(u"larkspan-pos"_s);
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(POS_EXECUTABLE_PATH), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    const QString db_path = QDir(install.path()).filePath(u"pos.db"_s);

    run_once(exe, elsewhere.path(), db_path);
    ASSERT_TRUE(QFileInfo::exists(db_path));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath(u"pos.db"_s)));

    SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement tables(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    ASSERT_TRUE(tables.executeStep());
    EXPECT_EQ(tables.getColumn(0).getInt(), 24);
    SQLite::Statement perms(db, "SELECT code FROM permissions ORDER BY id");
    std::vector<std::string> codes;
    while (perms.executeStep())
        codes.push_back(perms.getColumn(0).getString());
    ASSERT_EQ(codes.size(), 15u);
    EXPECT_EQ(codes.front(), "sales.create");
    EXPECT_EQ(codes.back(), "backup.manage");
    SQLite::Statement users(db, "SELECT name, role, pin_hash, is_active FROM users");
    ASSERT_TRUE(users.executeStep());
    EXPECT_EQ(users.getColumn(0).getString(), "Admin");
    EXPECT_EQ(users.getColumn(1).getString(), "admin");
    EXPECT_EQ(QString::fromStdString(users.getColumn(2).getString()),
              hash_pin(default_admin_pin()));
    EXPECT_EQ(users.getColumn(3).getInt(), 1);
    EXPECT_FALSE(users.executeStep());

    const std::string before = dump(db_path);
    run_once(exe, elsewhere.path(), db_path);
    EXPECT_EQ(dump(db_path), before);
}

// The start of every till pays for every library the program links, before the login window
// can show. The libraries only rare actions need are loaded when those actions run: the
// printing system's (the cash drawer), the XLSX writer's (exports) and PostgreSQL's client (a
// till sharing a server), each with the libraries it pulls in (TLS, Kerberos, zeroconf).
TEST(Startup, LinksNoLibraryThatOnlyARareActionNeeds)
{
    QProcess ldd;
    ldd.start(u"ldd"_s, {QString::fromUtf8(POS_EXECUTABLE_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(20000));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(linked.contains(u"libQt6Widgets.so"_s)) << linked.toStdString();
    for (const QString &rare :
         {u"libcups.so"_s, u"libxlsxwriter.so"_s, u"libpq.so"_s, u"libgnutls.so"_s})
        EXPECT_FALSE(linked.contains(rare)) << rare.toStdString();
}
