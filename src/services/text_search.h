#pragma once

// "Contains" searches over text columns, as the search fields do them: the typed text anywhere
// in the column, A-Z matching a-z, "%" and "_" typed in it acting as LIKE's wildcards and every
// other character, a backslash too, matching only itself.

#include <QString>

#include <string>

// The condition that `column` contains the pattern bound to `parameter` ("?1"): A-Z match a-z
// and backslash is the escape character, on whichever engine keeps the shop's data.
std::string contains_condition(const std::string &column, const std::string &parameter);

// The value to bind for contains_condition: the typed text between two "%", its backslashes
// doubled so that each one stands for itself.
QString contains_pattern(const QString &text);
