#include "services/text_search.h"

using namespace Qt::StringLiterals;

std::string contains_condition(const std::string &column, const std::string &parameter)
{
    return "lower(" + column + ") LIKE lower(" + parameter + ") ESCAPE '\\'";
}

QString contains_pattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s);
    return u"%"_s + escaped + u"%"_s;
}
