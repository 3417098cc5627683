/*
 * Stores customers and suppliers through one template, so both kinds follow the same rules. Each
 * public operation opens its own session, and those that write commit before returning. Form data
 * arrives as a map keyed by column name, and apply_data copies it into a row for both create and
 * update.
 */
#include "services/contacts.h"

#include "core/database/mapper.h"
#include "core/database/session.h"

#include <stdexcept>
#include <string>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace
{

// The value as text, blanks trimmed from both ends; empty for a missing or null value.
QString trimmed_text(const QVariantMap &data, const QString &key)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString().trimmed();
}

// The trimmed text, or null when that leaves it empty.
OptText trimmed_or_null(const QVariantMap &data, const QString &key)
{
    QString t = trimmed_text(data, key);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// "customer" for error texts.
template <class Row> std::string noun()
{
    // Drops the last letter of the table name, so it relies on a plural in plain "s": "customers"
    // becomes "customer".
    std::string table = TableInfo<Row>::name;
    table.pop_back();
    return table;
}

} // namespace

template <class Row> std::vector<Row> ContactRecords<Row>::list()
{
    auto s = get_session();
    return dbmap::select<Row>(s, "ORDER BY name, id");
}

template <class Row> std::vector<Row> ContactRecords<Row>::active_by_name()
{
    auto s = get_session();
    // Rows with the same name are ordered by id, which keeps the list stable between calls.
    return dbmap::select<Row>(s, "WHERE is_active = 1 ORDER BY name, id");
}

template <class Row> std::vector<Row> ContactRecords<Row>::active_by_creation()
{
    auto s = get_session();
    return dbmap::select<Row>(s, "WHERE is_active = 1 ORDER BY id");
}

template <class Row> std::optional<Row> ContactRecords<Row>::find(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Row>(s, id);
}

template <class Row> void ContactRecords<Row>::apply_data(Row &row, const QVariantMap &data)
{
    // Goes by the type of each column. A key absent from the map is not skipped: the text becomes
    // empty, an optional text null and an optional bool true. Callers of update must therefore
    // pass every value they want kept. Columns of other types stay as they are.
    for_each_column<Row>([&](const auto &c) {
        using T = std::decay_t<decltype(row.*(c.member))>;
        const QString key = QString::fromLatin1(c.name);
        if constexpr (std::is_same_v<T, QString>)
            row.*(c.member) = trimmed_text(data, key);
        else if constexpr (std::is_same_v<T, OptText>)
            row.*(c.member) = trimmed_or_null(data, key);
        else if constexpr (std::is_same_v<T, OptBool>)
            row.*(c.member) = data.value(key, true).toBool();
    });
}

template <class Row> int64_t ContactRecords<Row>::create(const QVariantMap &data)
{
    auto s = get_session();
    Row row;
    apply_data(row, data);
    dbmap::insert(s, row);
    s.commit();
    // The id is read from the row after the insert, since nothing before that sets it.
    return row.id;
}

template <class Row> void ContactRecords<Row>::update(int64_t id, const QVariantMap &data)
{
    auto s = get_session();
    auto row = dbmap::find<Row>(s, id);
    // An unknown id throws before anything is written.
    if (!row)
        throw std::runtime_error("no " + noun<Row>() + " with id " + std::to_string(id));
    apply_data(*row, data);
    dbmap::update(s, *row);
    s.commit();
}

// The row stays in the table and only leaves the active lists. Unlike update, an id that matches
// no row changes nothing and raises no error.
template <class Row> void ContactRecords<Row>::deactivate(int64_t id)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE " + std::string(TableInfo<Row>::name) +
                        " SET is_active = ? WHERE id = ?");
    dbmap::bind_all(st, false, id);
    st.exec();
    s.commit();
}

// The member definitions are visible only here, so another row type needs its own line or its
// users will not link.
template struct ContactRecords<Customer>;
template struct ContactRecords<Supplier>;
