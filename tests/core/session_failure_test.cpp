#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "core/instance_lock.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace
{

int64_t count_categories()
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM categories").value_or(-1);
}

void add_category(Session &s, const QString &name)
{
    Category c{0, name};
    dbmap::insert(s, c);
}

// Lets the file grow by no page at all: the next write that needs one fails as on a full disk.
void fill_the_disk()
{
    const auto pages = db_connection().execAndGet("PRAGMA page_count").getInt64();
    db_connection().exec("PRAGMA max_page_count = " + std::to_string(pages));
}

} // namespace

class SessionFailureTest : public DbTest
{
};

// SQLite ends a transaction by itself on some errors (a full disk, an I/O error); a rollback
// after that is no error, for a session and for a savepoint, and the session goes on.
TEST_F(SessionFailureTest, RollbackAfterSqliteEndedTheTransactionIsQuiet)
{
    {
        auto s = get_session();
        add_category(s, u"Gone"_s);
        s.exec("ROLLBACK"); // what SQLite does by itself on such an error
        EXPECT_NO_THROW(s.rollback());
        add_category(s, u"Kept"_s);
        s.commit();
    }
    {
        auto outer = get_session();
        add_category(outer, u"Outer"_s);
        {
            auto inner = get_session();
            add_category(inner, u"Inner"_s);
            inner.exec("ROLLBACK");
            EXPECT_NO_THROW(inner.rollback());
        } // and the destructors find nothing to undo either
        EXPECT_EQ(open_session_count(), 1);
    }
    EXPECT_EQ(open_session_count(), 0);
    auto s = get_session();
    const auto names = dbmap::select<Category>(s, "ORDER BY id");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, u"Kept"_s);
}

// On a full disk the write fails with SQLite's own text, the rollback is quiet, nothing of the
// failed transaction is kept and the file is whole afterwards.
TEST_F(SessionFailureTest, FullDiskFailsTheWriteAndKeepsWhatWasCommitted)
{
    {
        auto s = get_session();
        add_category(s, u"Before"_s);
        s.commit();
    }
    fill_the_disk();
    {
        auto s = get_session();
        try {
            add_category(s, u"Small"_s);
            add_category(s, QString(20000, u'x')); // needs pages the disk has not got
            s.commit();
            ADD_FAILURE() << "a write beyond the full disk was accepted";
        } catch (const DbError &e) {
            EXPECT_STREQ(e.what(), "database or disk is full");
            EXPECT_NO_THROW(s.rollback());
        }
    }
    db_connection().exec("PRAGMA max_page_count = 1073741823");
    EXPECT_EQ(count_categories(), 1);
    EXPECT_EQ(db_connection().execAndGet("PRAGMA integrity_check").getString(), "ok");
}

TEST_F(SessionFailureTest, ConnectionWaitsForOtherLocksForAFewSeconds)
{
    EXPECT_EQ(db_connection().execAndGet("PRAGMA busy_timeout").getInt(), DB_BUSY_TIMEOUT_MS);
    EXPECT_GE(DB_BUSY_TIMEOUT_MS, 2000);
    EXPECT_LE(DB_BUSY_TIMEOUT_MS, 10000);
}

TEST_F(SessionFailureTest, SessionsAreCountedWhileOpen)
{
    EXPECT_EQ(open_session_count(), 0);
    {
        auto a = get_session();
        auto b = get_session();
        EXPECT_EQ(open_session_count(), 2);
    }
    EXPECT_EQ(open_session_count(), 0);
}

class InstanceLockTest : public AppDirTest
{
};

TEST_F(InstanceLockTest, OneHolderPerFolderUntilReleased)
{
    EXPECT_EQ(instance_lock_path(), QDir(dir()).filePath(u"pos.db.lock"_s));
    InstanceLock first;
    ASSERT_TRUE(first.acquire(instance_lock_path())) << first.error().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(u"pos.db"_s))); // nothing else is touched

    InstanceLock second; // a second copy, as the system sees it: another open of the file
    EXPECT_FALSE(second.acquire(instance_lock_path()));
    EXPECT_TRUE(second.error().isEmpty()); // held by another, not broken
    EXPECT_FALSE(second.held());

    first.release();
    EXPECT_TRUE(second.acquire(instance_lock_path()));
    EXPECT_TRUE(second.held());
}

TEST_F(InstanceLockTest, UnopenableLockFileIsAnErrorNotASecondCopy)
{
    InstanceLock lock;
    EXPECT_FALSE(lock.acquire(QDir(dir()).filePath(u"no-such-folder/pos.db.lock"_s)));
    EXPECT_TRUE(lock.error().contains(u"no-such-folder"_s)) << lock.error().toStdString();
}
