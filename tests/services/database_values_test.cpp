// Values and statements as the services rely on them, the same on the file and on a server:
// what is bound reads back unchanged, parameters are numbered as SQLite numbers them, and the
// setting that points a till at a server is read as the installation writes it.

#include "support/app_fixture.h"

#include "core/currency.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/database/postgres_engine.h"
#include "core/database/raw_query.h"
#include "core/database/shared_changes.h"
#include "services/register/register_lookup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{
class DatabaseValues : public DbTest
{
};
} // namespace

TEST_F(DatabaseValues, WhatIsBoundReadsBackUnchanged)
{
    auto s = get_session();
    const double reals[] = {0.1, 1e-7, 123456789.25, -0.3, 5e-324, 1.5e300};
    for (const double r : reals) {
        auto st = s.prepare("SELECT ?1, ?1 * 2");
        st.bind(1, r);
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(st.getColumn(0).getDouble(), r);
        EXPECT_EQ(st.getColumn(1).getDouble(), r * 2);
    }
    const int64_t ints[] = {0, -1, std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()};
    for (const int64_t i : ints) {
        auto st = s.prepare("SELECT ?");
        st.bind(1, i);
        ASSERT_TRUE(st.executeStep());
        EXPECT_EQ(st.getColumn(0).getInt64(), i);
    }
    // A NaN is kept as null; a real read as an integer is truncated; null reads as 0 or "".
    auto st = s.prepare("SELECT ?1, ?2, ?3, CASE WHEN ?4 = 1 THEN 1 ELSE 0 END");
    st.bind(1, std::nan(""));
    st.bind(2, 3.75);
    st.bind(3);
    st.bind(4, int64_t(1));
    ASSERT_TRUE(st.executeStep());
    EXPECT_TRUE(st.getColumn(0).isNull());
    EXPECT_EQ(st.getColumn(1).getInt64(), 3);
    EXPECT_EQ(st.getColumn(2).getInt64(), 0);
    EXPECT_EQ(st.getColumn(2).getString(), "");
    EXPECT_EQ(st.getColumn(3).getInt(), 1);

    // Texts of every kind round-trip through a table, quotes and question marks untouched.
    const std::string texts[] = {"it's ?1 a \"test\"", "😀 \\ % _", std::string(3000, 'x')};
    for (const std::string &t : texts) {
        Category c;
        c.name = QString::fromStdString(t);
        dbmap::insert(s, c);
        EXPECT_EQ(dbmap::scalar<QString>(s, "SELECT name FROM categories WHERE id = ?", c.id),
                  c.name);
        EXPECT_EQ(dbmap::scalar<int64_t>(s,
                                         "SELECT count(*) FROM categories WHERE name = '?' "
                                         "OR name = ?",
                                         c.name),
                  1);
    }
}

TEST(SharedDatabase, ParametersAreNumberedAsSQLiteNumbersThem)
{
    const struct {
        const char *sql;
        const char *server;
        int count;
    } cases[] = {
        {"SELECT ?1, ?2 WHERE a = ?1", "SELECT $1, $2 WHERE a = $1", 2},
        {"VALUES (?, ?, ?)", "VALUES ($1, $2, $3)", 3},
        {"SELECT '?', \"a?\", ? -- ?\n, ?", "SELECT '?', \"a?\", $1 -- ?\n, $2", 2},
        {"SELECT 'it''s ?' || ?3", "SELECT 'it''s ?' || $3", 3},
        {"SELECT ?10", "SELECT $10", 10},
        {"SELECT 1", "SELECT 1", 0},
    };
    for (const auto &c : cases) {
        int count = -1;
        EXPECT_EQ(postgres_parameters(c.sql, &count), c.server) << c.sql;
        EXPECT_EQ(count, c.count) << c.sql;
    }
}

TEST(SharedDatabase, ASettingNamesAServiceOrAConnectionButNeverAPassword)
{
    EXPECT_EQ(postgres_conninfo(u"  shop  "_s), "service=shop");
    EXPECT_EQ(postgres_conninfo(u"host=db1 dbname=shop"_s), "host=db1 dbname=shop");
    EXPECT_EQ(postgres_conninfo(u"postgresql://till@db1/shop"_s), "postgresql://till@db1/shop");
    for (const QString &with_password :
         {u"host=db1 password=secret"_s, u"postgresql://till:secret@db1/shop"_s}) {
        try {
            postgres_conninfo(with_password);
            ADD_FAILURE() << "accepted " << with_password.toStdString();
        } catch (const DbError &e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
            EXPECT_TRUE(std::string(e.what()).starts_with("The shop's database setting holds a "
                                                          "password."));
        }
    }
    EXPECT_THROW(postgres_conninfo(u"host='unclosed"_s), DbError);
}

TEST_F(DatabaseValues, TheSettingComesFromTheEnvironmentOrTheFirstLineOfDatabaseConf)
{
    const QByteArray kept = qgetenv(DATABASE_ENV);
    qunsetenv(DATABASE_ENV);
    EXPECT_EQ(database_server_setting(), QString());
    {
        QFile f(dir() + u"/database.conf"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# the shop's server\n\n   service=shop  \nhost=other\n");
    }
    EXPECT_EQ(database_server_setting(), u"service=shop"_s);
    qputenv(DATABASE_ENV, "  host=db2  ");
    EXPECT_EQ(database_server_setting(), u"host=db2"_s);
    qputenv(DATABASE_ENV, "   ");
    EXPECT_EQ(database_server_setting(), u"service=shop"_s);
    if (kept.isNull())
        qunsetenv(DATABASE_ENV);
    else
        qputenv(DATABASE_ENV, kept);
}

TEST(SharedDatabase, TheTillIsNamedByTheInstallationOrElseByTheComputer)
{
    const QByteArray kept = qgetenv(TILL_NAME_ENV);
    qputenv(TILL_NAME_ENV, "  Till 2 <front>  ");
    EXPECT_EQ(till_name(), u"Till 2 <front>"_s);
    qputenv(TILL_NAME_ENV, "  ");
    EXPECT_EQ(till_name(), QSysInfo::machineHostName());
    if (kept.isNull())
        qunsetenv(TILL_NAME_ENV);
    else
        qputenv(TILL_NAME_ENV, kept);
}

// Another till's commit of a product, of the store settings or of a sale is told to this till
// within the second: its kept catalogue shows the product, read alone, and amounts take the new
// symbol. Another shop's tills on the same server are not heard.
TEST_F(DatabaseValues, AnotherTillsChangesAreToldWithinTheSecond)
{
    if (!on_server())
        GTEST_SKIP() << "one till on pos.db: there is no other till";
    const std::size_t before = register_catalogue().size();
    EXPECT_EQ(get_currency_symbol(), DEFAULT_CURRENCY_SYMBOL);
    SharedChanges &changes = SharedChanges::instance();
    changes.watch();
    QSignalSpy told(&changes, &SharedChanges::changed);
    // Another shop kept in the same database has tills of its own: this one does not hear them.
    exec_elsewhere("SELECT pg_notify('larkspan_changes_' || md5('another_shop'), 'store_settings')");
    EXPECT_FALSE(told.wait(700));
    exec_elsewhere("INSERT INTO products (sku, name, sale_price, is_active) "
                   "VALUES ('T2-1', 'From till two', 1, 1)");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(told.wait(1000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(told.takeFirst().at(0).toString(), u"products"_s);
    const std::vector<GridRow> found = register_catalogue().rows(std::nullopt, u"till two"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(register_catalogue().size(), before + 1);

    exec_elsewhere("INSERT INTO store_settings (id, currency_symbol) VALUES (1, '€ ') "
                   "ON CONFLICT (id) DO UPDATE SET currency_symbol = '€ '");
    ASSERT_TRUE(told.wait(1000));
    EXPECT_EQ(told.takeFirst().at(0).toString(), u"store_settings"_s);
    EXPECT_EQ(get_currency_symbol(), u"€ "_s);

    // A sale recorded at another till is told, for the sale screens' count.
    exec_elsewhere("INSERT INTO sales (invoice_no) VALUES ('INV-T2')");
    ASSERT_TRUE(told.wait(1000));
    EXPECT_EQ(told.takeFirst().at(0).toString(), u"sales"_s);
}

// The server drops this till's connection (restarted, the network cut): the write under way
// fails and is reported like any other, nothing of it is kept, and the next one connects anew.
TEST_F(DatabaseValues, ALostConnectionFailsTheWriteAndTheNextOneGoesThrough)
{
    if (!on_server())
        GTEST_SKIP() << "pos.db has no connection to lose";
    int64_t backend = 0;
    {
        auto s = get_read_session();
        backend = *dbmap::scalar<int64_t>(s, "SELECT pg_backend_pid()");
    }
    exec_elsewhere("SELECT pg_terminate_backend(" + std::to_string(backend) + ")");
    EXPECT_THROW(
        {
            auto s = get_session();
            Category lost;
            lost.name = u"Lost"_s;
            dbmap::insert(s, lost);
            s.commit();
        },
        DbError);
    EXPECT_EQ(open_session_count(), 0);
    auto s = get_session();
    Category kept;
    kept.name = u"Kept"_s;
    dbmap::insert(s, kept);
    s.commit();
    QStringList names;
    for (const Category &c : dbmap::select<Category>(s, "ORDER BY id"))
        names << c.name;
    EXPECT_EQ(names, QStringList{u"Kept"_s});
}

// Statements sent together (on a server, without waiting for each answer): every one's changes
// come back in order, however many are sent; a failure among them is reported in the words of
// any other failure and keeps nothing of the transaction; and the same statements work again
// afterwards.
TEST_F(DatabaseValues, StatementsSentTogetherAnswerInOrderAndFailTogether)
{
    const auto add_categories = [](Session &s, int from, int count) {
        auto insert = s.prepare("INSERT INTO categories (name) VALUES (?1)");
        auto rename = s.prepare("UPDATE categories SET name = name || '!' WHERE name = ?1");
        for (int i = from; i < from + count; ++i) {
            insert.reset();
            insert.bind(1, "C" + std::to_string(i));
            insert.send();
            rename.reset();
            rename.bind(1, "C" + std::to_string(i % 2 ? i : -1)); // odd ones only
            rename.send();
        }
    };
    {
        auto s = get_session();
        add_categories(s, 1, 400); // more than the server is sent in one go
        const std::vector<int> changed = s.sent_changes();
        ASSERT_EQ(changed.size(), 800u);
        for (std::size_t i = 0; i < changed.size(); ++i)
            EXPECT_EQ(changed[i], i % 2 == 0 ? 1 : int(i / 2) % 2 == 0 ? 1 : 0) << i;
        EXPECT_TRUE(s.sent_changes().empty());
        s.commit();
    }
    const auto count = [] {
        auto s = get_read_session();
        return *dbmap::scalar<int64_t>(s, "SELECT count(*) FROM categories");
    };
    ASSERT_EQ(count(), 400);

    // A name already taken, among others: nothing of the batch stays.
    try {
        auto s = get_session();
        add_categories(s, 401, 3);
        add_categories(s, 2, 1); // "C2" is taken
        add_categories(s, 404, 3);
        s.sent_changes();
        s.commit();
        ADD_FAILURE() << "the taken name went through";
    } catch (const DbError &e) {
        EXPECT_EQ(std::string(e.what()), "UNIQUE constraint failed: categories.name");
    }
    EXPECT_EQ(open_session_count(), 0);
    EXPECT_EQ(count(), 400);

    // A failure the caller never asks about still stops the commit.
    EXPECT_THROW(
        {
            auto s = get_session();
            add_categories(s, 2, 1);
            s.commit();
        },
        DbError);
    EXPECT_EQ(count(), 400);

    auto s = get_session();
    add_categories(s, 401, 2);
    EXPECT_EQ(s.sent_changes(), (std::vector<int>{1, 1, 1, 0}));
    s.commit();
    EXPECT_EQ(count(), 402);
}

// A read of many rows (a year's report) gives every row in order with its bound values; from a
// server the rows are taken as they arrive, never held all at once. A statement run in the middle
// of such a read runs, and the read goes on where it was; a read left part-way leaves the
// session usable, and reading again starts from the first row.
TEST_F(DatabaseValues, AReadOfManyRowsComesWholeAndInOrderAsItArrives)
{
    constexpr int64_t count = 25'003;
    const char *sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < ?1) SELECT i, ?2 || CAST(i AS TEXT) FROM n ORDER BY i";
    auto s = get_read_session();
    {
        RawQuery q(s, sql);
        q.bind(1, count);
        q.bind(2, u"row é "_s);
        int64_t expected = 0;
        while (q.step()) {
            ++expected;
            ASSERT_EQ(q.int64(0), expected);
            ASSERT_EQ(q.qtext(1), u"row é "_s + QString::number(expected));
            if (expected == 10'000) {
                EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT 7"), 7);
                RawQuery inner(s, "SELECT COUNT(*) FROM permissions");
                ASSERT_TRUE(inner.step());
                EXPECT_GT(inner.int64(0), 0);
            }
        }
        EXPECT_EQ(expected, count);
    }
    for (int again = 0; again < 2; ++again) {
        RawQuery q(s, sql);
        q.bind(1, count);
        q.bind(2, u"x"_s);
        for (int64_t i = 1; i <= 12'345; ++i)
            ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int64(0), 12'345);
        EXPECT_EQ(q.qtext(1), u"x12345"_s);
    }
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT 8"), 8);
    RawQuery none(s, sql);
    none.bind(1, int64_t(0));
    none.bind(2, u"x"_s);
    ASSERT_TRUE(none.step()); // the first row comes before the recursion's test
    EXPECT_FALSE(none.step());
}

// The server drops this till's connection in the middle of a long read: the read fails and is
// reported like any other failure, the session ends cleanly, and the next read connects anew.
TEST_F(DatabaseValues, ALostConnectionFailsALongReadAndTheNextOneGoesThrough)
{
    if (!on_server())
        GTEST_SKIP() << "pos.db has no connection to lose";
    {
        auto s = get_read_session();
        const int64_t backend = *dbmap::scalar<int64_t>(s, "SELECT pg_backend_pid()");
        RawQuery q(s, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 5000000) SELECT i FROM n");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int64(0), 1);
        exec_elsewhere("SELECT pg_terminate_backend(" + std::to_string(backend) + ")");
        int64_t read = 1;
        EXPECT_THROW(
            {
                while (q.step())
                    ++read;
            },
            DbError);
        EXPECT_LT(read, 5'000'000);
    }
    EXPECT_EQ(open_session_count(), 0);
    auto s = get_read_session();
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT 9"), 9);
}
