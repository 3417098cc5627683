#include "core/database/raw_query.h"

#include "core/database/sqlite_connection.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

class RawQueryImpl final
{
public:
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;

    ~RawQueryImpl() { sqlite3_finalize(st); }
};

RawQuery::RawQuery(Session &, const char *sql) : impl_(std::make_unique<RawQueryImpl>())
{
    impl_->db = db_connection().getHandle();
    if (const int rc = sqlite3_prepare_v2(impl_->db, sql, -1, &impl_->st, nullptr); rc != SQLITE_OK)
        throw_sqlite_error(impl_->db, rc);
}

RawQuery::~RawQuery() = default;

void RawQuery::bind(int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (const int rc = sqlite3_bind_text(impl_->st, i, utf8.constData(),
                                         static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        throw_sqlite_error(impl_->db, rc);
}

void RawQuery::bind(int i, int64_t value)
{
    if (const int rc = sqlite3_bind_int64(impl_->st, i, value); rc != SQLITE_OK)
        throw_sqlite_error(impl_->db, rc);
}

bool RawQuery::step()
{
    const int rc = sqlite3_step(impl_->st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw_sqlite_error(impl_->db, rc);
    return false;
}

bool RawQuery::is_null(int column) const
{
    return sqlite3_column_type(impl_->st, column) == SQLITE_NULL;
}

int64_t RawQuery::int64(int column) const
{
    return sqlite3_column_int64(impl_->st, column);
}

double RawQuery::real(int column) const
{
    return sqlite3_column_double(impl_->st, column);
}

std::optional<std::string_view> RawQuery::bytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(impl_->st, column));
    if (!text)
        return std::nullopt;
    return std::string_view(text,
                            static_cast<std::size_t>(sqlite3_column_bytes(impl_->st, column)));
}
