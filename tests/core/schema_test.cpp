/*
 * Checks what init_db() does to a database file by reading SQLite's own catalogue back and
 * comparing it with tables and index lists written out here by hand. The tests cover a fresh file,
 * repeated runs, and files with missing tables, columns or indexes, which must be completed
 * without losing rows. Each test calls init_db() itself, damages the schema through the shared
 * connection where needed, and calls it again. A deliberate schema change therefore has to be
 * entered in the hand-written lists too.
 */
#include "support/app_fixture.h"

#include "core/database/sqlite_connection.h"
#include "core/database/schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expected schema, written out by hand: "column TYPE [NN] [PK] [U] [FK=table]".
const std::map<std::string, std::vector<std::string>> EXPECTED = {
    {"categories", {"id INTEGER NN PK", "name VARCHAR(100) NN U"}},
    {"units", {"id INTEGER NN PK", "name VARCHAR(50) NN U", "code VARCHAR(10)"}},
    {"products",
     {"id INTEGER NN PK", "sku VARCHAR(50) NN U", "barcode VARCHAR(50)", "name VARCHAR(150) NN",
      "category_id INTEGER FK=categories", "preferred_supplier_id INTEGER FK=suppliers",
      "unit_id INTEGER FK=units", "cost_price FLOAT", "sale_price FLOAT NN", "tax_rate FLOAT",
      "discount_percent FLOAT", "stock_qty FLOAT", "reorder_level FLOAT",
      "image_path VARCHAR(255)", "is_active BOOLEAN"}},
    {"volume_pricing_tiers",
     {"id INTEGER NN PK", "product_id INTEGER NN FK=products", "min_qty FLOAT NN",
      "unit_price FLOAT NN"}},
    {"users",
     {"id INTEGER NN PK", "name VARCHAR(100) NN", "role VARCHAR(20) NN",
      "pin_hash VARCHAR(200) NN", "is_active BOOLEAN"}},
    {"permissions",
     {"id INTEGER NN PK", "code VARCHAR(50) NN U", "name VARCHAR(100) NN",
      "description VARCHAR(255)"}},
    {"user_permissions",
     {"id INTEGER NN PK", "user_id INTEGER NN FK=users",
      "permission_id INTEGER NN FK=permissions"}},
    {"suppliers",
     {"id INTEGER NN PK", "name VARCHAR(150) NN", "contact_person VARCHAR(100)",
      "phone VARCHAR(30)", "email VARCHAR(100)", "address VARCHAR(255)", "is_active BOOLEAN"}},
    {"customers",
     {"id INTEGER NN PK", "name VARCHAR(150) NN", "phone VARCHAR(30)", "email VARCHAR(100)",
      "address VARCHAR(255)", "is_active BOOLEAN"}},
    {"store_settings",
     {"id INTEGER NN PK", "address VARCHAR(255)", "city VARCHAR(100)", "country VARCHAR(100)",
      "phone VARCHAR(30)", "email VARCHAR(100)", "website VARCHAR(150)",
      "receipt_printer_name VARCHAR(255)", "theme_mode VARCHAR(10)",
      "currency_country VARCHAR(100)", "currency_code VARCHAR(10)",
      "currency_symbol VARCHAR(20)", "blind_count BOOLEAN", "drawer_through_printer BOOLEAN"}},
    {"purchase_orders",
     {"id INTEGER NN PK", "po_number VARCHAR(30) NN U", "supplier_id INTEGER NN FK=suppliers",
      "status VARCHAR(20)", "order_date DATETIME", "expected_date DATETIME", "notes TEXT",
      "created_by_id INTEGER FK=users", "created_at DATETIME"}},
    {"purchase_order_items",
     {"id INTEGER NN PK", "po_id INTEGER FK=purchase_orders", "product_id INTEGER FK=products",
      "qty_ordered FLOAT NN", "unit_cost FLOAT NN", "qty_received FLOAT"}},
    {"shifts",
     {"id INTEGER NN PK", "cashier_id INTEGER FK=users", "opening_cash FLOAT",
      "closing_cash FLOAT", "opened_at DATETIME", "closed_at DATETIME", "z_number INTEGER",
      "store_total_at_close FLOAT", "held_open_at_close INTEGER", "till_name VARCHAR(100)"}},
    {"sales",
     {"id INTEGER NN PK", "invoice_no VARCHAR(30) NN U", "cashier_id INTEGER FK=users",
      "shift_id INTEGER FK=shifts", "subtotal FLOAT", "tax_total FLOAT", "discount_total FLOAT",
      "grand_total FLOAT", "payment_status VARCHAR(20)", "customer_id INTEGER FK=customers",
      "customer_name VARCHAR(100)", "notes TEXT", "created_at DATETIME",
      "overall_discount FLOAT"}},
    {"sale_items",
     {"id INTEGER NN PK", "sale_id INTEGER FK=sales", "product_id INTEGER FK=products",
      "qty FLOAT NN", "unit_price FLOAT NN", "tax_amount FLOAT", "line_total FLOAT NN",
      "tax_rate FLOAT"}},
    {"payments",
     {"id INTEGER NN PK", "sale_id INTEGER FK=sales", "method VARCHAR(20) NN",
      "amount FLOAT NN"}},
    {"inventory_ledger",
     {"id INTEGER NN PK", "product_id INTEGER FK=products", "change_qty FLOAT NN",
      "reason VARCHAR(30) NN", "reference_id INTEGER", "notes TEXT", "created_at DATETIME"}},
    {"returns",
     {"id INTEGER NN PK", "sale_id INTEGER FK=sales", "sale_item_id INTEGER FK=sale_items",
      "product_id INTEGER FK=products", "qty FLOAT NN", "reason VARCHAR(200)",
      "restocked BOOLEAN", "created_by_id INTEGER FK=users", "created_at DATETIME"}},
    {"held_sales",
     {"id INTEGER NN PK", "cashier_id INTEGER FK=users", "label VARCHAR(100)",
      "discount_total FLOAT", "created_at DATETIME"}},
    {"held_sale_items",
     {"id INTEGER NN PK", "held_sale_id INTEGER FK=held_sales",
      "product_id INTEGER FK=products", "qty FLOAT NN"}},
    {"purchase_returns",
     {"id INTEGER NN PK", "supplier_id INTEGER NN FK=suppliers",
      "product_id INTEGER NN FK=products", "po_id INTEGER FK=purchase_orders", "qty FLOAT NN",
      "unit_cost FLOAT NN", "reason VARCHAR(255)", "created_by_id INTEGER FK=users",
      "created_at DATETIME"}},
    {"cash_movements",
     {"id INTEGER NN PK", "shift_id INTEGER NN FK=shifts", "user_id INTEGER FK=users",
      "kind VARCHAR(10) NN", "amount FLOAT NN", "reason VARCHAR(200)", "created_at DATETIME"}},
    {"register_events",
     {"id INTEGER NN PK", "shift_id INTEGER FK=shifts", "user_id INTEGER FK=users",
      "kind VARCHAR(20) NN", "lines INTEGER", "amount FLOAT", "created_at DATETIME"}},
    {"scale_label_prefixes",
     {"id INTEGER NN PK", "prefix INTEGER NN U", "kind VARCHAR(10) NN"}},
};

// Reads one table back from the file in the same notation as EXPECTED.
std::vector<std::string> describe(SQLite::Database &db, const std::string &table)
{
    std::set<std::string> unique_cols;
    SQLite::Statement il(db, "SELECT name, \"unique\", origin FROM pragma_index_list(?)");
    il.bind(1, table);
    while (il.executeStep()) {
        // The origin is "u" for a UNIQUE constraint, "c" for CREATE INDEX and "pk" for a primary
        // key. This is why products.barcode carries no U in EXPECTED although its index is unique.
        if (il.getColumn(2).getString() != "u")
            continue; // only table-level UNIQUE constraints count here
        SQLite::Statement ii(db, "SELECT name FROM pragma_index_info(?)");
        ii.bind(1, il.getColumn(0).getString());
        while (ii.executeStep())
            unique_cols.insert(ii.getColumn(0).getString());
    }
    std::map<std::string, std::string> fks;
    SQLite::Statement fk(db, "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)");
    fk.bind(1, table);
    while (fk.executeStep()) {
        // The notation FK=table leaves out the referenced column, so it is checked here instead:
        // each foreign key must name id explicitly.
        EXPECT_EQ(fk.getColumn(2).getString(), "id");
        fks[fk.getColumn(0).getString()] = fk.getColumn(1).getString();
    }
    std::vector<std::string> out;
    // Rows come in the order in which the table declares its columns, and that order ends up in
    // the returned list. A table that does not exist gives no rows and so an empty list, not an
    // error.
    SQLite::Statement ti(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    ti.bind(1, table);
    while (ti.executeStep()) {
        const std::string name = ti.getColumn(0).getString();
        // The suffixes must be added in the order NN, PK, U, FK, since the result is compared as
        // text. For products.sku the steps give "sku VARCHAR(50)", then " NN", then " U".
        std::string d = name + " " + ti.getColumn(1).getString();
        if (ti.getColumn(2).getInt())
            d += " NN";
        // This column holds the position within the primary key, counted from 1, and 0 for columns
        // outside it.
        if (ti.getColumn(4).getInt())
            d += " PK";
        if (unique_cols.count(name))
            d += " U";
        if (fks.count(name))
            d += " FK=" + fks[name];
        // The schema carries no DEFAULT clauses. An INSERT in raw SQL that leaves out a nullable
        // column therefore stores NULL there.
        EXPECT_TRUE(ti.getColumn(3).isNull()) << table << "." << name << " has a DEFAULT";
        out.push_back(d);
    }
    return out;
}

// The non-unique indexes that look-ups and reports rely on, as "table.column".
const std::vector<std::string> SECONDARY_INDEXES = {
    "cash_movements.shift_id",    "held_sale_items.held_sale_id", "inventory_ledger.product_id",
    "payments.sale_id",           "purchase_order_items.po_id",   "register_events.shift_id",
    "returns.created_at",         "returns.sale_id",
    "sale_items.product_id",        "sale_items.sale_id",          "sales.created_at",
    "sales.customer_id",            "sales.shift_id",              "shifts.cashier_id",
    "user_permissions.user_id",     "volume_pricing_tiers.product_id",
};

// Turns "sales.shift_id" into "ix_sales_shift_id". The argument must contain a dot, because the
// position found is used as an index without a check.
std::string index_name(const std::string &table_column)
{
    std::string name = "ix_" + table_column;
    name[name.find('.')] = '_';
    return name;
}

std::vector<std::string> expected_index_names()
{
    // The barcode index is listed apart because it is unique and so has no place among the
    // secondary ones.
    std::vector<std::string> names{"ix_products_barcode"};
    for (const std::string &tc : SECONDARY_INDEXES)
        names.push_back(index_name(tc));
    // Sorting is needed even though SECONDARY_INDEXES is in order: the barcode name was put first
    // but belongs between the payments and purchase_order_items names.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the planner's description of a query, one step to a line. The query itself is not run,
// so empty tables are enough.
std::string query_plan(SQLite::Database &db, const std::string &sql)
{
    SQLite::Statement st(db, "EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (st.executeStep())
        plan += st.getColumn(3).getString() + "\n";
    return plan;
}

// Renders the whole schema as one text, so that comparing two dumps shows whether a run of
// init_db() altered any object. Row contents are not part of it.
std::string dump_master(SQLite::Database &db)
{
    std::ostringstream out;
    // Indexes that SQLite makes for constraints have a NULL sql, shown here as empty text. Sorting
    // by type and name keeps the dump independent of the order in which objects were created.
    SQLite::Statement st(db, "SELECT type, name, tbl_name, IFNULL(sql, '') FROM sqlite_master "
                             "ORDER BY type, name");
    while (st.executeStep())
        out << st.getColumn(0).getString() << "|" << st.getColumn(1).getString() << "|"
            << st.getColumn(2).getString() << "|" << st.getColumn(3).getString() << "\n";
    return out.str();
}

} // namespace

// Adds nothing to the fixture but a suite name. The tables do not come from here, so a test has to
// call init_db() before it looks at anything.
class SchemaTest : public AppDirTest {};

TEST_F(SchemaTest, FreshFileHoldsEveryTableColumnForColumn)
{
    init_db();
    auto &db = db_connection();
    std::set<std::string> tables;
    SQLite::Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (st.executeStep())
        tables.insert(st.getColumn(0).getString());
    // The count catches a table that EXPECTED does not know, and the loop below catches one that
    // is missing. A new table needs both this number and an entry in the map changed.
    EXPECT_EQ(tables.size(), 24u);
    for (const auto &[table, columns] : EXPECTED) {
        EXPECT_TRUE(tables.count(table)) << table;
        // Compares whole lists, so a column that is added, missing, retyped or merely moved makes
        // the table fail.
        EXPECT_EQ(describe(db, table), columns) << table;
    }
}

TEST_F(SchemaTest, BarcodeHasAUniqueIndexAndNoConstraint)
{
    init_db();
    auto &db = db_connection();
    SQLite::Statement st(db, "SELECT name, \"unique\", origin FROM pragma_index_list('products')");
    std::map<std::string, std::pair<int, std::string>> indexes;
    while (st.executeStep())
        indexes[st.getColumn(0).getString()] = {st.getColumn(1).getInt(),
                                                st.getColumn(2).getString()};
    // ASSERT stops the test here, because the operator[] calls below would otherwise add an empty
    // entry for a missing name and upset the final count.
    ASSERT_TRUE(indexes.count("ix_products_barcode"));
    EXPECT_EQ(indexes["ix_products_barcode"].first, 1);
    EXPECT_EQ(indexes["ix_products_barcode"].second, "c"); // created by CREATE INDEX
    SQLite::Statement cols(db, "SELECT name FROM pragma_index_info('ix_products_barcode')");
    // One index column is expected, and its name is read from the first row.
    ASSERT_TRUE(cols.executeStep());
    EXPECT_EQ(cols.getColumn(0).getString(), "barcode");
    // The only other index is the automatic one of the sku constraint.
    EXPECT_EQ(indexes.size(), 2u);
}

TEST_F(SchemaTest, NoAutoincrementAndNoOtherObjects)
{
    init_db();
    auto &db = db_connection();
    // SQLite creates sqlite_sequence by itself as soon as one table uses AUTOINCREMENT, so either
    // trace gives the keyword away. Without it, the id of a deleted last row can be given out
    // again.
    SQLite::Statement st(db, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%' "
                             "OR name = 'sqlite_sequence'");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getInt(), 0);
    // Automatic constraint indexes have no sql, so this leaves the ones made by CREATE INDEX.
    // Comparing the full list also refuses an index that nobody entered above.
    SQLite::Statement idx(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    std::vector<std::string> explicit_indexes;
    while (idx.executeStep())
        explicit_indexes.push_back(idx.getColumn(0).getString());
    std::sort(explicit_indexes.begin(), explicit_indexes.end());
    EXPECT_EQ(explicit_indexes, expected_index_names());
}

TEST_F(SchemaTest, SecondRunChangesNothingAndExistingTablesAreKept)
{
    init_db();
    auto &db = db_connection();
    // A table created by hand with other columns keeps them and its rows, and gains the
    // nullable columns the program writes (a NOT NULL one cannot be added to existing rows).
    db.exec("DROP TABLE units");
    // Of the expected columns this table lacks name, which is NOT NULL, and code, which is
    // nullable. Only code can be added to the row inserted below.
    db.exec("CREATE TABLE units (id INTEGER PRIMARY KEY, label TEXT)");
    db.exec("INSERT INTO units (label) VALUES ('box')");
    // The reference db is used again after this call, so the test relies on init_db() keeping the
    // same connection open.
    init_db();
    const std::string after_first = dump_master(db);
    // SQLite records an added column by extending the stored CREATE TABLE text, so code appears at
    // the end and label stays as it was typed.
    EXPECT_NE(after_first.find(
                  "CREATE TABLE units (id INTEGER PRIMARY KEY, label TEXT, code VARCHAR(10))"),
              std::string::npos)
        << after_first;
    // This run finds the column in place and must leave the schema text exactly the same, not add
    // the column a second time.
    init_db();
    EXPECT_EQ(dump_master(db), after_first);
    SQLite::Statement st(db, "SELECT label, code FROM units");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getString(), "box");
    // A row that existed before the column was added reads NULL in it.
    EXPECT_TRUE(st.getColumn(1).isNull());
}

TEST_F(SchemaTest, MissingTablesAreCreatedBesideExistingOnes)
{
    init_db();
    db_connection().exec("DROP TABLE held_sale_items");
    // Dropping a table drops its indexes with it, so the next init_db() has to restore
    // ix_products_barcode as well as the table.
    db_connection().exec("DROP TABLE products");
    init_db();
    auto &db = db_connection();
    EXPECT_TRUE(db.tableExists("held_sale_items"));
    EXPECT_TRUE(db.tableExists("products"));
    SQLite::Statement st(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_products_barcode'");
    ASSERT_TRUE(st.executeStep());
    EXPECT_EQ(st.getColumn(0).getInt(), 1);
}

TEST_F(SchemaTest, SecondaryIndexesAreNonUniqueOnTheirOneColumn)
{
    init_db();
    auto &db = db_connection();
    // The program's own list is compared with the one written here, and the loop then compares the
    // latter with the file. Together they show that the list in the code is also what gets
    // created.
    std::vector<std::string> listed;
    for (const SecondaryIndex &ix : secondary_indexes())
        listed.push_back(ix.table + "." + ix.column);
    std::sort(listed.begin(), listed.end());
    // Only the program's list is sorted, so SECONDARY_INDEXES must itself be kept in sorted order;
    // an entry added in the wrong place fails here.
    EXPECT_EQ(listed, SECONDARY_INDEXES);
    for (const std::string &tc : SECONDARY_INDEXES) {
        const std::string table = tc.substr(0, tc.find('.'));
        const std::string column = tc.substr(tc.find('.') + 1);
        // Filtering by table as well as by name makes sure that the index sits on the table its
        // name suggests.
        SQLite::Statement il(db, "SELECT \"unique\", origin FROM pragma_index_list(?) WHERE name = ?");
        il.bind(1, table);
        il.bind(2, index_name(tc));
        ASSERT_TRUE(il.executeStep()) << tc;
        EXPECT_EQ(il.getColumn(0).getInt(), 0) << tc;
        EXPECT_EQ(il.getColumn(1).getString(), "c") << tc;
        // The column names are joined with commas, so an index over two columns would read "a,b"
        // and differ from the single name expected.
        SQLite::Statement ii(db, "SELECT group_concat(name) FROM pragma_index_info(?)");
        ii.bind(1, index_name(tc));
        ASSERT_TRUE(ii.executeStep());
        EXPECT_EQ(ii.getColumn(0).getString(), column) << tc;
    }
}

TEST_F(SchemaTest, AFileWithoutTheIndexesGainsThemOnceAndKeepsItsRows)
{
    init_db();
    auto &db = db_connection();
    // Brings the file to the state of one that has every table but none of the secondary indexes.
    // The unique barcode index stays.
    for (const std::string &tc : SECONDARY_INDEXES)
        db.exec("DROP INDEX " + index_name(tc));
    // A table kept from elsewhere without the indexed column gains the column, then its index.
    db.exec("DROP TABLE payments");
    // There is no sale_id here, so the column has to be added before ix_payments_sale_id can be
    // created; the other order would fail on an unknown column.
    db.exec("CREATE TABLE payments (id INTEGER PRIMARY KEY, note TEXT)");
    // The first sale in an empty table gets id 1, which is the sale_id the item below refers to.
    db.exec("INSERT INTO sales (invoice_no, created_at) VALUES ('INV-1', '2026-01-02 03:04:05.000000')");
    db.exec("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, line_total) "
            "VALUES (1, 7, 2, 1.5, 3)");

    init_db();
    std::vector<std::string> names;
    SQLite::Statement idx(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    while (idx.executeStep())
        names.push_back(idx.getColumn(0).getString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected_index_names());
    // The join returns a row only if both the sale and its item came through the upgrade with
    // matching ids.
    SQLite::Statement rows(db, "SELECT s.invoice_no, i.qty FROM sales s JOIN sale_items i ON i.sale_id = s.id");
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(0).getString(), "INV-1");
    EXPECT_EQ(rows.getColumn(1).getDouble(), 2.0);

    // Once the indexes are back, another run must find nothing left to do.
    const std::string before = dump_master(db);
    init_db();
    EXPECT_EQ(dump_master(db), before);
}

TEST_F(SchemaTest, GrowingTablesAreReadThroughTheirIndexes)
{
    init_db();
    auto &db = db_connection();
    // Each query is paired with the index expected to serve it. The look-ups with ORDER BY id fit
    // a one-column index too, since entries with equal keys are stored in id order.
    const struct {
        const char *sql;
        const char *index;
    } cases[] = {
        {"SELECT * FROM sale_items WHERE sale_id = 5", "ix_sale_items_sale_id"},
        {"SELECT * FROM payments WHERE sale_id = 5", "ix_payments_sale_id"},
        {"SELECT * FROM returns WHERE sale_id = 5", "ix_returns_sale_id"},
        {"SELECT * FROM sales WHERE created_at >= '2026-01-01' AND created_at < '2026-01-02' "
         "ORDER BY created_at",
         "ix_sales_created_at"},
        {"SELECT * FROM sales WHERE customer_id = 3", "ix_sales_customer_id"},
        {"SELECT * FROM inventory_ledger WHERE product_id = 9 ORDER BY id",
         "ix_inventory_ledger_product_id"},
        {"SELECT * FROM volume_pricing_tiers WHERE product_id = 9 ORDER BY id",
         "ix_volume_pricing_tiers_product_id"},
        {"SELECT * FROM purchase_order_items WHERE po_id = 2", "ix_purchase_order_items_po_id"},
        {"SELECT * FROM held_sale_items WHERE held_sale_id = 2", "ix_held_sale_items_held_sale_id"},
        {"SELECT sale_id, qty FROM sale_items WHERE product_id = 9", "ix_sale_items_product_id"},
        {"SELECT * FROM returns WHERE created_at >= '2026-01-01' AND created_at < '2026-02-01'",
         "ix_returns_created_at"},
        {"SELECT permission_id FROM user_permissions WHERE user_id = 4",
         "ix_user_permissions_user_id"},
        {"SELECT * FROM sales WHERE shift_id = 7", "ix_sales_shift_id"},
        {"SELECT id FROM shifts WHERE cashier_id = 3 AND closed_at IS NULL ORDER BY id DESC",
         "ix_shifts_cashier_id"},
    };
    for (const auto &c : cases) {
        const std::string plan = query_plan(db, c.sql);
        // SQLite writes "USING COVERING INDEX" when an index alone answers a query, and that would
        // not match. The queries therefore read at least one column that the index lacks, such as
        // closed_at for the look-up in shifts.
        EXPECT_NE(plan.find(std::string("USING INDEX ") + c.index), std::string::npos)
            << c.sql << "\n" << plan;
    }
}
