#pragma once

// A read through SQLite's own interface, for lists that can hold 100,000 rows or a report over
// a million sales: the wrapper's per-column objects would cost more than the query itself.
// Texts come back as views of SQLite's bytes, valid until the next step.

#include "core/database/session.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

class RawQuery final
{
public:
    // Prepares the statement on the session's connection; throws DbError on error.
    RawQuery(Session &session, const char *sql);
    ~RawQuery();
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    // Binds ?i (from 1); the text is copied.
    void bind(int i, const QString &text);
    void bind(int i, int64_t value);

    // The next row: true while there is one. Throws DbError on error.
    bool step();

    bool is_null(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
    // A null number reads as 0.
    int64_t int64(int column) const { return sqlite3_column_int64(st_, column); }
    double real(int column) const { return sqlite3_column_double(st_, column); }
    // The column's UTF-8 bytes; nullopt for null.
    std::optional<std::string_view> bytes(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_, column));
        if (!text)
            return std::nullopt;
        return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st_, column)));
    }
    // The same, empty for null.
    std::string_view text(int column) const { return bytes(column).value_or(std::string_view()); }
    // The column as a QString, empty for null.
    QString qtext(int column) const
    {
        const std::string_view b = text(column);
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
};
