#pragma once

// A read through the engine's own interface, for lists that can hold 100,000 rows or a report
// over a million sales: a value object per column would cost more than the query itself.
// Texts come back as views of the engine's bytes, valid until the next step. The rows come from
// the engine as they are read (from a server, a batch at a time), never held all at once.

#include "core/database/session.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class StatementImpl;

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

    bool is_null(int column) const;
    // A null number reads as 0.
    int64_t int64(int column) const;
    double real(int column) const;
    // The column's UTF-8 bytes; nullopt for null.
    std::optional<std::string_view> bytes(int column) const;
    // The same, empty for null.
    std::string_view text(int column) const { return bytes(column).value_or(std::string_view()); }
    // The column as a QString, empty for null.
    QString qtext(int column) const
    {
        const std::string_view b = text(column);
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    }

private:
    std::unique_ptr<StatementImpl> impl_;
};
