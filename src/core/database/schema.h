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

// Creates each missing table (with its index) in pos.db, creating the file when needed.
// Existing tables are left exactly as they are.
void init_db();
