#pragma once

// Reading editor data maps (keys are column names) into row fields.

#include "core/database/rows.h"

#include <QVariant>
#include <QVariantMap>

namespace record_fields {

// The value as text, blanks trimmed from both ends; empty for a missing or null value.
inline QString trimmed_text(const QVariantMap &data, const QString &key)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString().trimmed();
}

// The trimmed text, or null when that leaves it empty.
inline OptText trimmed_or_null(const QVariantMap &data, const QString &key)
{
    QString t = trimmed_text(data, key);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

} // namespace record_fields
