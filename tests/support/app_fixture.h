#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

// Points the application folder at a fresh temporary folder for each test, so every test has
// its own pos.db, and closes the connection afterwards. When POS_TEST_POSTGRES names the
// connection file of a test server (scripts/test-postgres), each test's shop is a fresh schema
// on that server instead.
class AppDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // init_db and seed_permissions on the fresh folder.
    void init_database();

    QString dir() const { return tmp_.path(); }
    // Whether this test's shop is on a shared server rather than in pos.db.
    bool on_server() const { return !schema_.isEmpty(); }

private:
    QTemporaryDir tmp_;
    QString schema_;
};

// Runs statements on a connection of their own, as another program on the file (or another
// till on the server) would.
void exec_elsewhere(const std::string &sql);

// The same, for a fixture that also creates the tables and the permission catalogue.
class DbTest : public AppDirTest {
protected:
    void SetUp() override
    {
        AppDirTest::SetUp();
        init_database();
    }
};
