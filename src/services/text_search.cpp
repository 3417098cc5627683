#include "services/text_search.h"

#include "core/database/connection.h"

using namespace Qt::StringLiterals;

std::string contains_condition(const std::string &column, const std::string &parameter)
{
    // SQLite's LIKE already folds A-Z alone; a server's ILIKE does the same in a database that
    // sorts bytewise. Neither folds the column row by row before comparing.
    const char *like = database_is_shared() ? " ILIKE " : " LIKE ";
    return column + like + parameter + " ESCAPE '\\'";
}

QString contains_pattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s);
    return u"%"_s + escaped + u"%"_s;
}
