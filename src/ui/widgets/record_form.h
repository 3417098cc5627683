#pragma once

// Small pieces shared by the supplier and customer editors.

#include "core/database/rows.h"

#include <QLineEdit>
#include <QVariant>
#include <QVariantMap>

namespace record_form {

// A one-line field holding the stored text, empty for null.
inline QLineEdit *text_field(const OptText &value = std::nullopt)
{
    auto *edit = new QLineEdit;
    edit->setText(value.value_or(QString()));
    return edit;
}

// The field's text trimmed, or a null value when that is empty.
inline QVariant trimmed_or_null(const QLineEdit *edit)
{
    const QString t = edit->text().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace record_form
