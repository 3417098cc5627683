#pragma once

#include "core/database/connection.h"

#include <functional>
#include <string>
#include <vector>

// Every table and index that a fresh database receives, in creation order, as the engine
// declares them (pos.db by default).
struct TableDdl {
    struct Column {
        std::string name;
        std::string type;
        bool not_null = false;
        std::string references; // the table whose id it refers to, or empty
    };
    std::string name;
    std::string create_table;
    std::vector<std::string> create_indexes;
    std::vector<Column> columns;
};
std::vector<TableDdl> schema_ddl(EngineKind engine = EngineKind::Sqlite);

// A non-unique index that look-ups and reports rely on, beyond the tables' own constraints:
// named ix_{table}_{column}. SQLite's index entries carry the row id after the column, so the
// index also orders rows of one value by id ("ORDER BY created_at, id" reads it in order); on
// a server the id is named in the index to the same end (`with_id`).
struct SecondaryIndex {
    std::string table;
    std::string column;
    std::string name() const { return "ix_" + table + "_" + column; }
    // In pos.db, on the column: SQLite's index entries carry the row id, and a null sorts first
    // there. On a server, the same order said outright: the column with its nulls first, then
    // the id, so that a range read in time order (or backwards, newest first with the nulls
    // last, as the program asks) follows the index with no sort.
    std::string columns(bool on_server) const
    {
        return on_server ? column + " NULLS FIRST, id" : column;
    }
    std::string create_sql(bool on_server = false) const
    {
        return "CREATE INDEX IF NOT EXISTS " + name() + " ON " + table + " (" +
               columns(on_server) + ")";
    }
};
const std::vector<SecondaryIndex> &secondary_indexes();

// The channel on which a shared server tells every till that products or the store settings
// changed, or that a sale was recorded (the table's name is the message), as an SQL expression:
// a shop's own, named after its schema, so that shops kept side by side in one database (each
// in a schema of its own) hear only their own tills.
inline constexpr const char *SHARED_CHANGES_CHANNEL = "('larkspan_changes_' || md5(current_schema()))";
// Starts listening on the shop's channel (SHARED_CHANGES_CHANNEL).
inline std::string listen_to_shared_changes_sql()
{
    return std::string("DO $$ BEGIN EXECUTE 'LISTEN ' || quote_ident(") + SHARED_CHANGES_CHANNEL +
           "); END $$";
}
// The message on that channel when a backup was restored onto the server, followed by the
// restoring program's program_mark(): every other till must start again.
inline constexpr const char *SHOP_RESTORED_MESSAGE = "restored ";

// Where tills share a server, the pictures chosen for products, each under its file name in a
// till's product_images folder (its path there, for one in a subfolder).
inline constexpr const char *PICTURES_TABLE_DDL =
    "CREATE TABLE IF NOT EXISTS product_pictures (file_name TEXT PRIMARY KEY, data BYTEA NOT NULL)";

// The version of the file's layout this program writes, kept in PRAGMA user_version.
inline constexpr int SCHEMA_VERSION = 1;

// The secondary indexes the file lacks on tables that have their column.
std::vector<SecondaryIndex> missing_secondary_indexes();

// Creates these indexes through a connection of its own (so it may run on another thread),
// calling `one_done` after each. Throws DbError.
void create_secondary_indexes(const std::vector<SecondaryIndex> &indexes,
                              const std::function<void()> &one_done);

// Creates each missing table (with its index) in pos.db, creating the file when needed.
// Existing tables keep every column and row they have; a table from an older program gains the
// nullable columns this program writes and it lacks (ALTER TABLE ... ADD COLUMN), nothing is
// ever dropped or changed. Tables gain any missing secondary index (where the table has that
// column), so a file made by an earlier build gains them once. The file is then marked with
// SCHEMA_VERSION (never lowered).
void init_db();
