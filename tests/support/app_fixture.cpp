#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/schema.h"
#include "core/permissions.h"

void AppDirTest::SetUp()
{
    ASSERT_TRUE(tmp_.isValid());
    close_db_connection();
    set_app_dir_override(tmp_.path());
}

void AppDirTest::TearDown()
{
    close_db_connection();
    set_app_dir_override(QString());
}

void AppDirTest::init_database()
{
    init_db();
    seed_permissions();
}
