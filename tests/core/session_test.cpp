/*
 * Exercises sessions and the row mapper together against a real database. A session works in a
 * transaction that lasts until commit(), rollback() or its own end, and a session opened while
 * another is open becomes a savepoint inside it. The tests write rows through dbmap, end the
 * session in one of these ways, and read back what is left. The later ones cover defaults filled
 * in on insert, constraint errors, id reuse and prepared statements.
 */
#include "support/app_fixture.h"

#include "core/database/mapper.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Opens a session of its own, so call it after the others are closed: inside an open one it would
// be nested and count uncommitted rows too. A result of -1 means the query gave no value, which
// keeps that apart from an empty table.
int64_t count_rows(const std::string &table)
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM " + table).value_or(-1);
}

// Sets little beyond the required columns and leaves the rest to the insert defaults. The sku must
// differ between products; the barcode may be left out any number of times, because SQLite treats
// NULLs in a unique index as distinct.
Product make_product(const QString &sku, std::optional<QString> barcode = std::nullopt)
{
    Product p;
    p.sku = sku;
    p.name = u"Item "_s + sku;
    p.sale_price = 10.0;
    p.barcode = std::move(barcode);
    return p;
}
} // namespace

// The tests go straight to get_session() and rely on the base fixture for a database whose tables
// exist.
class SessionTest : public DbTest {};

TEST_F(SessionTest, ClosingWithoutCommitDiscardsWrites)
{
    {
        auto s = get_session();
        Category c{0, u"Drinks"_s};
        dbmap::insert(s, c);
        EXPECT_GT(c.id, 0); // the id is known before commit
        // The session sees its own row, by id and in a query.
        ASSERT_TRUE(dbmap::find<Category>(s, c.id));
        EXPECT_EQ(dbmap::select<Category>(s).size(), 1u);
    }
    // The block above has ended the session without a commit, so this new one must not see the
    // row.
    EXPECT_EQ(count_rows("categories"), 0);
}

TEST_F(SessionTest, CommitKeepsWritesAndTheSessionGoesOn)
{
    auto s = get_session();
    Category a{0, u"A"_s};
    dbmap::insert(s, a);
    s.commit();
    Category b{0, u"B"_s};
    dbmap::insert(s, b);
    // The second write belongs to a new transaction that is discarded on close.
    b.name = u"B2"_s;
    dbmap::update(s, b);
    // The changed name is read back before any commit, since a session sees its own pending
    // writes. That b is gone after closing is checked in the next test.
    EXPECT_EQ(dbmap::find<Category>(s, b.id)->name, u"B2"_s);
}

TEST_F(SessionTest, CommittedOnlyFirstRowSurvives)
{
    {
        auto s = get_session();
        Category a{0, u"A"_s};
        dbmap::insert(s, a);
        s.commit();
        Category b{0, u"B"_s};
        dbmap::insert(s, b);
    }
    auto s = get_session();
    const auto rows = dbmap::select<Category>(s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, u"A"_s);
}

TEST_F(SessionTest, NestedSessionIsASavepointOfTheOuterOne)
{
    auto outer = get_session();
    Category a{0, u"Outer"_s};
    dbmap::insert(outer, a);
    {
        auto inner = get_session();
        Category b{0, u"Rolled back"_s};
        dbmap::insert(inner, b);
    }
    {
        auto inner = get_session();
        Category c{0, u"Kept"_s};
        dbmap::insert(inner, c);
        inner.commit();
    }
    // Read through the outer session, which has not committed: the first inner session undid only
    // its own row, and the second handed its row over to the outer transaction.
    const auto rows = dbmap::select<Category>(outer, "ORDER BY name");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, u"Kept"_s);
    EXPECT_EQ(rows[1].name, u"Outer"_s);
}

// rollback() discards what the session wrote since its last commit, and the session goes on in a
// fresh transaction whose writes commit as usual. In a nested session it undoes only the inner
// part: the outer session's rows stay, and the inner session goes on as a savepoint of it.
TEST_F(SessionTest, RollbackDiscardsAndTheSessionGoesOn)
{
    {
        auto s = get_session();
        Category kept{0, u"Committed"_s};
        dbmap::insert(s, kept);
        s.commit();
        Category undone{0, u"Rolled back"_s};
        dbmap::insert(s, undone);
        // Only the database is rolled back. The object kept still holds the new name afterwards,
        // which is why the checks below fetch the row again.
        kept.name = u"Renamed, then rolled back"_s;
        dbmap::update(s, kept);
        s.rollback();
        EXPECT_FALSE(dbmap::find<Category>(s, undone.id));
        EXPECT_EQ(dbmap::find<Category>(s, kept.id)->name, u"Committed"_s);
        Category after{0, u"After the rollback"_s};
        dbmap::insert(s, after);
        s.commit();
    }
    {
        auto s = get_session();
        QStringList names;
        for (const Category &c : dbmap::select<Category>(s, "ORDER BY name"))
            names << c.name;
        EXPECT_EQ(names, (QStringList{u"After the rollback"_s, u"Committed"_s}));
    }

    {
        auto outer = get_session();
        Category a{0, u"Outer"_s};
        dbmap::insert(outer, a);
        {
            auto inner = get_session();
            Category b{0, u"Inner, rolled back"_s};
            dbmap::insert(inner, b);
            // The inner session changes a row that the outer one inserted. Its rollback must
            // restore the old name but not remove the row, as that was written before the
            // savepoint.
            a.name = u"Outer, renamed inside"_s;
            dbmap::update(inner, a);
            inner.rollback();
            EXPECT_FALSE(dbmap::find<Category>(inner, b.id));
            EXPECT_EQ(dbmap::find<Category>(inner, a.id)->name, u"Outer"_s);
            Category c{0, u"Inner, after the rollback"_s};
            dbmap::insert(inner, c);
            // Committing the inner session only merges its work into the outer transaction; the
            // commit of the outer one below is what makes it permanent.
            inner.commit();
        }
        outer.commit();
    }
    auto s = get_session();
    QStringList names;
    for (const Category &c : dbmap::select<Category>(s, "ORDER BY name"))
        names << c.name;
    EXPECT_EQ(names, (QStringList{u"After the rollback"_s, u"Committed"_s,
                                  u"Inner, after the rollback"_s, u"Outer"_s}));
}

TEST_F(SessionTest, RowsOutliveTheirSession)
{
    Product kept;
    {
        auto s = get_session();
        Product p = make_product(u"SKU1"_s);
        dbmap::insert(s, p);
        s.commit();
        // Copies the row out of the returned optional, so the values no longer depend on the
        // session that read them.
        kept = *dbmap::find<Product>(s, p.id);
    }
    EXPECT_EQ(kept.sku, u"SKU1"_s);
    EXPECT_EQ(kept.sale_price, 10.0);
}

TEST_F(SessionTest, InsertAppliesApplicationDefaults)
{
    auto s = get_session();
    Product p = make_product(u"D1"_s);
    dbmap::insert(s, p);
    // Only the required fields are filled in on each object. The role, status and time checked
    // below must therefore come from the insert.
    User u;
    u.name = u"Sam"_s;
    u.pin_hash = u"x"_s;
    dbmap::insert(s, u);
    Sale sale;
    sale.invoice_no = u"INV-1"_s;
    dbmap::insert(s, sale);
    PurchaseOrder po;
    po.po_number = u"PO-1"_s;
    po.supplier_id = 1;
    dbmap::insert(s, po);
    HeldSale held;
    dbmap::insert(s, held);
    s.commit();

    const auto pr = *dbmap::find<Product>(s, p.id);
    EXPECT_EQ(pr.cost_price, 0.0);
    EXPECT_EQ(pr.tax_rate, 0.0);
    EXPECT_EQ(pr.discount_percent, 0.0);
    EXPECT_EQ(pr.stock_qty, 0.0);
    EXPECT_EQ(pr.reorder_level, 0.0);
    EXPECT_EQ(pr.is_active, true);
    EXPECT_FALSE(pr.barcode.has_value());
    // Flags are stored as the integers 1 and 0.
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT typeof(is_active) = 'integer' AND is_active = 1 "
                                        "FROM products"),
              1);

    const auto ur = *dbmap::find<User>(s, u.id);
    EXPECT_EQ(ur.role, u"cashier"_s);
    EXPECT_EQ(ur.is_active, true);

    const auto sr = *dbmap::find<Sale>(s, sale.id);
    EXPECT_EQ(sr.payment_status, u"paid"_s);
    EXPECT_EQ(sr.grand_total, 0.0);
    EXPECT_FALSE(sr.shift_id.has_value());
    // The fixed width, down to six fractional digits, makes text order the same as time order,
    // which range queries on created_at need.
    const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{6}$"_s);
    ASSERT_TRUE(sr.created_at);
    EXPECT_TRUE(stamp.match(*sr.created_at).hasMatch()) << sr.created_at->toStdString();

    const auto por = *dbmap::find<PurchaseOrder>(s, po.id);
    EXPECT_EQ(por.status, u"draft"_s);
    // A missing date becomes an empty string, which fails the pattern instead of throwing.
    EXPECT_TRUE(stamp.match(por.order_date.value_or(QString())).hasMatch());
    EXPECT_FALSE(por.expected_date.has_value());

    EXPECT_EQ(dbmap::find<HeldSale>(s, held.id)->discount_total, 0.0);
}

TEST_F(SessionTest, UniqueColumnsAreRefusedWithSqliteText)
{
    auto s = get_session();
    Product a = make_product(u"A"_s);
    Product b = make_product(u"B"_s);
    dbmap::insert(s, a);
    dbmap::insert(s, b); // two products without a barcode are fine
    Product c = make_product(u"C"_s, u"123"_s);
    dbmap::insert(s, c);

    // The writes run in order in one session. A refused insert undoes only its own statement, so
    // the rows from before stay and the next case can go on.
    struct Case {
        std::function<void()> write;
        const char *message;
    };
    const std::vector<Case> cases = {
        {[&] {
             // Clashes with the barcode of product c above; the new sku rules out the other
             // constraint as the cause.
             Product d = make_product(u"D"_s, u"123"_s);
             dbmap::insert(s, d);
         },
         "UNIQUE constraint failed: products.barcode"},
        {[&] {
             Product d = make_product(u"A"_s);
             dbmap::insert(s, d);
         },
         "UNIQUE constraint failed: products.sku"},
        {[&] {
             // The first insert has to succeed and the second has to fail, so both run inside the
             // case.
             Category x{0, u"Same"_s}, y{0, u"Same"_s};
             dbmap::insert(s, x);
             dbmap::insert(s, y);
         },
         "UNIQUE constraint failed: categories.name"},
        {[&] {
             Unit x{0, u"kg"_s, {}}, y{0, u"kg"_s, {}};
             dbmap::insert(s, x);
             dbmap::insert(s, y);
         },
         "UNIQUE constraint failed: units.name"},
        {[&] {
             // One insert is enough here because the test expects this code to be in the fresh
             // database already.
             Permission p{0, u"sales.create"_s, u"Again"_s, {}};
             dbmap::insert(s, p);
         },
         "UNIQUE constraint failed: permissions.code"},
    };
    for (const Case &c : cases) {
        try {
            c.write();
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const DbError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Names of people repeat freely; a dangling reference is accepted.
    Customer x, y;
    x.name = y.name = u"Pat"_s;
    dbmap::insert(s, x);
    dbmap::insert(s, y);
    Product orphan = make_product(u"E"_s);
    orphan.category_id = 999;
    EXPECT_NO_THROW(dbmap::insert(s, orphan));
}

TEST_F(SessionTest, DeletedHighestIdIsHandedOutAgain)
{
    auto s = get_session();
    Unit a{0, u"a"_s, {}}, b{0, u"b"_s, {}};
    dbmap::insert(s, a);
    dbmap::insert(s, b);
    // With ids n and n+1 in use, removing the second makes n the highest again, so the next insert
    // gets n+1. An id remembered after its row was deleted can thus come to mean another row.
    dbmap::remove<Unit>(s, b.id);
    Unit c{0, u"c"_s, u"C"_s};
    dbmap::insert(s, c);
    EXPECT_EQ(c.id, b.id);
}

// The statement the services use: every kind of value bound and read back (null included), the
// database's own error text with its kind, and reading a row that is not there refused rather
// than read as garbage.
TEST_F(SessionTest, StatementsBindReadAndFailAsTheServicesExpect)
{
    auto s = get_session();
    s.exec("CREATE TEMP TABLE t (i INTEGER, r REAL, txt TEXT UNIQUE, n TEXT)");
    auto insert = s.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
    // 2^40 does not fit in 32 bits, so a value narrowed on the way in or out would show.
    insert.bind(1, int64_t(1) << 40);
    insert.bind(2, 2.5);
    // The length is given because the text would otherwise end at the NUL. The accented letter
    // takes two bytes, which makes 3 + 2 + 1 + 1 + 1 = 8.
    insert.bind(3, std::string("caf\xc3\xa9 \0x", 8)); // an inner NUL kept
    // Binding a position without a value stores NULL.
    insert.bind(4);
    EXPECT_EQ(insert.exec(), 1);

    auto read = s.prepare("SELECT i, r, txt, n FROM t");
    EXPECT_THROW(read.getColumn(0), DbError); // not stepped yet
    ASSERT_TRUE(read.executeStep());
    EXPECT_EQ(read.getColumnCount(), 4);
    EXPECT_EQ(read.getColumn(0).getInt64(), int64_t(1) << 40);
    EXPECT_EQ(read.getColumn(1).getDouble(), 2.5);
    EXPECT_EQ(read.getColumn(2).getString(), std::string("caf\xc3\xa9 \0x", 8));
    EXPECT_EQ(read.getColumn(2).getBytes(), 8);
    EXPECT_TRUE(read.getColumn(3).isNull());
    // Reading NULL as a number gives 0 and as text gives the fallback, so isNull() is what tells
    // it from a stored 0.
    EXPECT_EQ(read.getColumn(3).getInt64(), 0);
    EXPECT_STREQ(read.getColumn(3).getText("none"), "none");
    // Columns count from 0, so with four of them 3 is the last valid index.
    EXPECT_THROW(read.getColumn(4), DbError);
    EXPECT_FALSE(read.executeStep());
    EXPECT_THROW(read.getColumn(0), DbError); // past the last row

    // Run again after a reset, with the bindings kept.
    insert.reset();
    // Only the first value changes. The text bound at position 3 is still there and collides with
    // the first row.
    insert.bind(1, 7);
    try {
        insert.exec();
        ADD_FAILURE() << "a second row with the same text was written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.is_constraint());
        EXPECT_FALSE(e.is_read_only());
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: t.txt");
    }
    try {
        // An unknown column is already refused while preparing, before anything is run.
        s.prepare("SELECT absent FROM t");
        ADD_FAILURE() << "a statement naming no column was prepared";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.is_constraint());
        EXPECT_STREQ(e.what(), "no such column: absent");
    }
    EXPECT_THROW(s.prepare("SELECT 1").exec(), DbError); // rows where none were expected
}

