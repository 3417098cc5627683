/*
 * Builds document numbers and takes them apart again. On a shared database the id is known only
 * after the insert, so number_document rewrites the column afterwards and leaves the commit to the
 * caller.
 */
#include "services/document_number.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"

#include <string>

using namespace Qt::StringLiterals;

namespace
{
constexpr qsizetype STAMP_DIGITS = 14;
} // namespace

QString document_number(const QString &stamped, int64_t id)
{
    return database_is_shared() ? stamped + u'-' + QString::number(id) : stamped;
}

void number_document(Session &s, const char *table, const char *column, const QString &stamped,
                     int64_t id)
{
    if (!database_is_shared())
        return;
    auto st = s.prepare("UPDATE " + std::string(table) + " SET " + column + " = ? WHERE id = ?");
    dbmap::bind_all(st, document_number(stamped, id), id);
    st.exec();
}

QString document_stamp(const QString &number, const QString &prefix)
{
    if (!number.startsWith(prefix))
        return {};
    const QString rest = number.mid(prefix.size());
    // Accepts exactly 14 characters, or 14, a hyphen and at least one more: "20261216150900-17"
    // passes, "20261216150900-" does not.
    if (rest.size() != STAMP_DIGITS &&
        !(rest.size() > STAMP_DIGITS + 1 && rest[STAMP_DIGITS] == u'-'))
        return {};
    const QString digits = rest.left(STAMP_DIGITS);
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    return digits;
}
