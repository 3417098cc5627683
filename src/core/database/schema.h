#pragma once

#include <string>
#include <vector>

// Every table and index that a fresh pos.db receives, in creation order.
struct TableDdl {
    std::string name;
    std::string create_table;
    std::vector<std::string> create_indexes;
};
std::vector<TableDdl> schema_ddl();

// A non-unique index that look-ups and reports rely on, beyond the tables' own constraints:
// named ix_{table}_{column}.
struct SecondaryIndex {
    std::string table;
    std::string column;
    std::string name() const { return "ix_" + table + "_" + column; }
    std::string create_sql() const
    {
        return "CREATE INDEX IF NOT EXISTS " + name() + " ON " + table + " (" + column + ")";
    }
};
const std::vector<SecondaryIndex> &secondary_indexes();

// Creates each missing table (with its index) in pos.db, creating the file when needed.
// Existing tables are left exactly as they are, apart from gaining any missing secondary index
// (where the table has that column), so a file made by an earlier build gains them once.
void init_db();
