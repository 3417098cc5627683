#pragma once

// Generic row mapping over the column lists of table_defs.h: insert with application defaults,
// update by id, find by id, select with a fixed clause and bound values, delete by id.
// Clauses are written by the developer; every outside value is a bound parameter.

#include "core/database/rows.h"
#include "core/database/session.h"

#include <string>
#include <vector>

namespace dbmap {

inline void bind_value(Statement &st, int i, int64_t v) { st.bind(i, v); }
inline void bind_value(Statement &st, int i, int v) { st.bind(i, v); }
inline void bind_value(Statement &st, int i, double v) { st.bind(i, v); }
inline void bind_value(Statement &st, int i, bool v) { st.bind(i, v ? 1 : 0); }
inline void bind_value(Statement &st, int i, const QString &v) { st.bind(i, v.toStdString()); }
inline void bind_value(Statement &st, int i, const char *v) { st.bind(i, v); }
inline void bind_value(Statement &st, int i, const std::string &v) { st.bind(i, v); }
template <class T>
void bind_value(Statement &st, int i, const std::optional<T> &v)
{
    if (v)
        bind_value(st, i, *v);
    else
        st.bind(i);
}

inline void read_value(const ColumnValue &c, int64_t &out) { out = c.getInt64(); }
inline void read_value(const ColumnValue &c, double &out) { out = c.getDouble(); }
inline void read_value(const ColumnValue &c, bool &out) { out = c.getInt64() != 0; }
inline void read_value(const ColumnValue &c, QString &out)
{
    out = QString::fromUtf8(static_cast<const char *>(c.getBlob()), c.getBytes());
}
template <class T>
void read_value(const ColumnValue &c, std::optional<T> &out)
{
    if (c.isNull()) {
        out.reset();
    } else {
        T v{};
        read_value(c, v);
        out = std::move(v);
    }
}

// Runs an INSERT that ends in "RETURNING id" and gives that id: the new row's own, whichever
// connection or till wrote rows at the same moment.
inline int64_t run_returning_id(Statement &st)
{
    if (!st.executeStep())
        throw DbError("an insert gave back no id", 0, 0);
    const int64_t id = st.getColumn(0).getInt64();
    while (st.executeStep()) {
    }
    return id;
}

// Binds values to ?1, ?2, ... in order.
template <class... Args>
void bind_all(Statement &st, const Args &...args)
{
    int i = 1;
    (bind_value(st, i++, args), ...);
}

// "id, name, ..." optionally prefixed with a table alias ("p.id, p.name, ...").
template <class Row>
std::string column_list(const std::string &alias = {})
{
    std::string out;
    for_each_column<Row>([&](const auto &c) {
        if (!out.empty())
            out += ", ";
        if (!alias.empty())
            out += alias + ".";
        out += c.name;
    });
    return out;
}

// Reads one row from the current result, starting at column `first`.
template <class Row>
Row read_row(const Statement &st, int first = 0)
{
    Row row;
    int i = first;
    for_each_column<Row>([&](const auto &c) { read_value(st.getColumn(i++), row.*(c.member)); });
    return row;
}

template <class Row>
int64_t insert(Session &s, Row &row)
{
    apply_defaults(row);
    std::string names;
    std::string marks;
    const bool with_id = row.id != 0;
    for_each_column<Row>([&](const auto &c) {
        if (std::string_view(c.name) == "id" && !with_id)
            return;
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += c.name;
        marks += "?";
    });
    auto st = s.prepare("INSERT INTO " + std::string(TableInfo<Row>::name) + " (" + names +
                        ") VALUES (" + marks + ") RETURNING id");
    int i = 1;
    for_each_column<Row>([&](const auto &c) {
        if (std::string_view(c.name) == "id" && !with_id)
            return;
        bind_value(st, i++, row.*(c.member));
    });
    row.id = run_returning_id(st);
    return row.id;
}

// Writes every column of the row with its id.
template <class Row>
void update(Session &s, const Row &row)
{
    std::string sets;
    for_each_column<Row>([&](const auto &c) {
        if (std::string_view(c.name) == "id")
            return;
        if (!sets.empty())
            sets += ", ";
        sets += std::string(c.name) + " = ?";
    });
    auto st = s.prepare("UPDATE " + std::string(TableInfo<Row>::name) + " SET " + sets +
                        " WHERE id = ?");
    int i = 1;
    for_each_column<Row>([&](const auto &c) {
        if (std::string_view(c.name) == "id")
            return;
        bind_value(st, i++, row.*(c.member));
    });
    st.bind(i, row.id);
    st.exec();
}

// Rows of the table matching a fixed clause ("WHERE ... ORDER BY ..."), values bound in order.
template <class Row, class... Args>
std::vector<Row> select(Session &s, const std::string &clause = {}, const Args &...args)
{
    auto st = s.prepare("SELECT " + column_list<Row>() + " FROM " +
                        std::string(TableInfo<Row>::name) + (clause.empty() ? "" : " ") + clause);
    bind_all(st, args...);
    std::vector<Row> rows;
    while (st.executeStep())
        rows.push_back(read_row<Row>(st));
    return rows;
}

template <class Row>
std::optional<Row> find(Session &s, int64_t id)
{
    auto rows = select<Row>(s, "WHERE id = ?", id);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <class Row>
void remove(Session &s, int64_t id)
{
    auto st = s.prepare("DELETE FROM " + std::string(TableInfo<Row>::name) + " WHERE id = ?");
    st.bind(1, id);
    st.exec();
}

// A single value of a query; nullopt when there is no row.
template <class T, class... Args>
std::optional<T> scalar(Session &s, const std::string &sql, const Args &...args)
{
    auto st = s.prepare(sql);
    bind_all(st, args...);
    if (!st.executeStep())
        return std::nullopt;
    std::optional<T> out;
    read_value(st.getColumn(0), out);
    return out;
}

} // namespace dbmap
