#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Points the application folder at a fresh temporary folder for each test, so every test has
// its own pos.db, and closes the connection afterwards.
class AppDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // init_db and seed_permissions on the fresh folder.
    void init_database();

    QString dir() const { return tmp_.path(); }

private:
    QTemporaryDir tmp_;
};

// The same, for a fixture that also creates the tables and the permission catalogue.
class DbTest : public AppDirTest {
protected:
    void SetUp() override
    {
        AppDirTest::SetUp();
        init_database();
    }
};
