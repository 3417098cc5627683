#pragma once

// Column descriptors and the generic row mapping shared by every table: the DDL, inserts with
// application defaults, updates and reads are all derived from one list of columns per table.

#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>

enum ColumnFlags : unsigned {
    COL_NONE = 0,
    COL_NOT_NULL = 1,
    COL_UNIQUE = 2,
    COL_PRIMARY_KEY = 4,
};

template <class Row, class T>
struct Column {
    const char *name;
    T Row::*member;
    const char *type;           // as declared in CREATE TABLE
    unsigned flags = COL_NONE;
    const char *references = nullptr; // table whose id this column refers to
};

template <class Row, class T>
constexpr Column<Row, T> col(const char *name, T Row::*member, const char *type,
                             unsigned flags = COL_NONE)
{
    return Column<Row, T>{name, member, type, flags, nullptr};
}

template <class Row, class T>
constexpr Column<Row, T> fk(const char *name, T Row::*member, const char *target,
                            unsigned flags = COL_NONE)
{
    return Column<Row, T>{name, member, "INTEGER", flags, target};
}

template <class Row, class T>
constexpr Column<Row, T> pk(T Row::*member)
{
    return Column<Row, T>{"id", member, "INTEGER", COL_NOT_NULL | COL_PRIMARY_KEY, nullptr};
}

// Specialised once per row type with: `name`, `columns` (a tuple of Column), and optionally
// `indexes` (extra CREATE INDEX statements created together with the table).
template <class Row>
struct TableInfo;

template <class Row, class F>
void for_each_column(F &&f)
{
    std::apply([&](const auto &...c) { (f(c), ...); }, TableInfo<Row>::columns);
}

template <class Row>
constexpr std::size_t column_count()
{
    return std::tuple_size_v<std::decay_t<decltype(TableInfo<Row>::columns)>>;
}
