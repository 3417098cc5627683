#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/permissions.h"

#include <QFile>

#include <SQLiteCpp/Database.h>

#include <unistd.h>

#include <memory>

namespace
{

// The test server's connection string, when the tests run against a shared server: the file
// that POS_TEST_POSTGRES names holds it (written by scripts/test-postgres).
QString test_server()
{
    const QString file_name = qEnvironmentVariable("POS_TEST_POSTGRES");
    if (file_name.isEmpty())
        return {};
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A connection of the tests' own that makes and drops each test's schema.
PostgresEngine &server_admin(const QString &server)
{
    static std::unique_ptr<PostgresEngine> admin;
    if (!admin)
        admin = std::make_unique<PostgresEngine>(server.toStdString());
    return *admin;
}

} // namespace

void AppDirTest::SetUp()
{
    ASSERT_TRUE(tmp_.isValid());
    close_db_connection();
    set_app_dir_override(tmp_.path());
    const QString server = test_server();
    if (server.isEmpty())
        return;
    // Each test has a shop of its own on the server: a new schema, named by the process and a
    // count, that the till's connection works in.
    static int count = 0;
    schema_ = QStringLiteral("test_%1_%2").arg(getpid()).arg(++count);
    server_admin(server).exec("DROP SCHEMA IF EXISTS " + schema_.toStdString() +
                              " CASCADE; CREATE SCHEMA " + schema_.toStdString());
    qputenv(DATABASE_ENV,
            (server + QStringLiteral(" options='-c search_path=%1'").arg(schema_)).toUtf8());
}

void AppDirTest::TearDown()
{
    close_db_connection();
    set_app_dir_override(QString());
    if (schema_.isEmpty())
        return;
    qunsetenv(DATABASE_ENV);
    server_admin(test_server()).exec("DROP SCHEMA IF EXISTS " + schema_.toStdString() + " CASCADE");
}

void exec_elsewhere(const std::string &sql)
{
    if (const QString server = database_server_setting(); !server.isEmpty()) {
        PostgresEngine(postgres_conninfo(server)).exec(sql);
        return;
    }
    SQLite::Database(DB_PATH().toStdString(), SQLite::OPEN_READWRITE).exec(sql);
}

void AppDirTest::init_database()
{
    init_db();
    seed_permissions();
}
