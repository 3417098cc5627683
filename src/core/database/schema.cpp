#include "core/database/schema.h"

#include "core/database/mapper.h"
#include "core/database/rows.h"
#include "core/database/session.h"
#include "core/database/sqlite_connection.h"

#include <sqlite3.h>

namespace {

template <class Row>
TableDdl table_ddl()
{
    std::vector<std::string> lines;
    std::vector<std::string> constraints;
    TableDdl ddl;
    for_each_column<Row>([&](const auto &c) {
        std::string line = std::string(c.name) + " " + c.type;
        if (c.flags & COL_NOT_NULL)
            line += " NOT NULL";
        lines.push_back(line);
        ddl.columns.push_back({c.name, c.type, (c.flags & COL_NOT_NULL) != 0,
                               c.references ? c.references : ""});
    });
    for_each_column<Row>([&](const auto &c) {
        if (c.flags & COL_PRIMARY_KEY)
            constraints.push_back("PRIMARY KEY (" + std::string(c.name) + ")");
    });
    for_each_column<Row>([&](const auto &c) {
        if (c.flags & COL_UNIQUE)
            constraints.push_back("UNIQUE (" + std::string(c.name) + ")");
    });
    for_each_column<Row>([&](const auto &c) {
        if (c.references)
            constraints.push_back("FOREIGN KEY(" + std::string(c.name) + ") REFERENCES " +
                                  c.references + " (id)");
    });
    lines.insert(lines.end(), constraints.begin(), constraints.end());

    ddl.name = TableInfo<Row>::name;
    ddl.create_table = "CREATE TABLE " + ddl.name + " (\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        ddl.create_table += "\t" + lines[i] + (i + 1 < lines.size() ? ", \n" : "\n");
    ddl.create_table += ")";
    for (const char *const *ix = TableInfo<Row>::indexes; *ix; ++ix)
        ddl.create_indexes.emplace_back(*ix);
    return ddl;
}

} // namespace

std::vector<TableDdl> schema_ddl()
{
    // Referenced tables come before the tables that refer to them.
    return {
        table_ddl<Category>(),       table_ddl<Unit>(),          table_ddl<User>(),
        table_ddl<Permission>(),     table_ddl<Supplier>(),      table_ddl<Customer>(),
        table_ddl<StoreSettings>(),  table_ddl<Product>(),       table_ddl<VolumePricingTier>(),
        table_ddl<UserPermission>(), table_ddl<PurchaseOrder>(), table_ddl<PurchaseOrderItem>(),
        table_ddl<Shift>(),          table_ddl<Sale>(),          table_ddl<SaleItem>(),
        table_ddl<Payment>(),        table_ddl<InventoryLedger>(), table_ddl<Return>(),
        table_ddl<HeldSale>(),       table_ddl<HeldSaleItem>(),  table_ddl<PurchaseReturn>(),
        table_ddl<CashMovement>(),   table_ddl<RegisterEvent>(), table_ddl<ScaleLabelPrefix>(),
    };
}

const std::vector<SecondaryIndex> &secondary_indexes()
{
    // Each one serves a look-up by id of a parent row or a date range over a table that grows
    // with the shop's sales; their query plans were checked with EXPLAIN QUERY PLAN.
    static const std::vector<SecondaryIndex> list = {
        {"volume_pricing_tiers", "product_id"}, // the tiers of a product at every look-up
        {"sales", "created_at"},                // a day's or a range's sales
        {"sales", "customer_id"},               // a customer's purchases
        {"sale_items", "sale_id"},              // a sale's lines
        {"sale_items", "product_id"},           // a product's sales
        {"payments", "sale_id"},                // a sale's tenders
        {"returns", "sale_id"},                 // what was already returned of a sale
        {"returns", "created_at"},              // returns over a date range
        {"held_sale_items", "held_sale_id"},    // a held sale's lines
        {"purchase_order_items", "po_id"},      // an order's lines
        {"inventory_ledger", "product_id"},     // a product's stock history
        {"user_permissions", "user_id"},        // a user's rights at login
        {"sales", "shift_id"},                  // a shift's sales, for its figures
        {"shifts", "cashier_id"},               // the cashier's open shift, at every sale
        {"cash_movements", "shift_id"},         // a shift's cash in and out, for its figures
        {"register_events", "shift_id"},        // a shift's drawer openings and cleared carts
    };
    return list;
}

namespace
{

bool has_column(Session &s, const std::string &table, const std::string &column)
{
    return dbmap::scalar<int64_t>(s, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?", table,
                                  column)
        .has_value();
}

// A table kept from an older program gains the columns this one writes, when they may be null
// (a NOT NULL column cannot be added to rows that exist; none has been added since).
void add_missing_columns(Session &s, const TableDdl &table)
{
    for (const TableDdl::Column &c : table.columns) {
        if (c.not_null || has_column(s, table.name, c.name))
            continue;
        std::string sql = "ALTER TABLE " + table.name + " ADD COLUMN " + c.name + " " + c.type;
        if (!c.references.empty())
            sql += " REFERENCES " + c.references + " (id)";
        s.exec(sql);
    }
}

} // namespace

std::vector<SecondaryIndex> missing_secondary_indexes()
{
    auto s = get_read_session();
    std::vector<SecondaryIndex> missing;
    for (const SecondaryIndex &ix : secondary_indexes()) {
        const bool exists = dbmap::scalar<int64_t>(
                                s, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                                ix.name())
                                .has_value();
        if (!exists && has_column(s, ix.table, ix.column))
            missing.push_back(ix);
    }
    return missing;
}

void init_db()
{
    auto s = get_session();
    for (const TableDdl &t : schema_ddl()) {
        const auto exists = dbmap::scalar<int64_t>(
            s, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", t.name);
        if (exists) {
            add_missing_columns(s, t);
            continue;
        }
        s.exec(t.create_table);
        for (const std::string &ix : t.create_indexes)
            s.exec(ix);
    }
    // Only where the column exists: a table kept from elsewhere with other columns stays usable.
    for (const SecondaryIndex &ix : secondary_indexes()) {
        if (has_column(s, ix.table, ix.column))
            s.exec(ix.create_sql());
    }
    if (dbmap::scalar<int64_t>(s, "PRAGMA user_version").value_or(0) < SCHEMA_VERSION)
        s.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    s.commit();
}

void create_secondary_indexes(const std::vector<SecondaryIndex> &indexes,
                              const std::function<void()> &one_done)
{
    const OwnConnection db = open_own_connection(DB_PATH(), SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db.get(), DB_BUSY_TIMEOUT_MS);
    for (const SecondaryIndex &ix : indexes) {
        exec_sql(db.get(), ix.create_sql());
        one_done();
    }
}
