#include "core/database/raw_query.h"

#include "core/database/connection.h"

#include <SQLiteCpp/Database.h>

namespace
{
[[noreturn]] void fail(sqlite3 *db, int rc)
{
    throw DbError(sqlite3_errmsg(db), rc, sqlite3_extended_errcode(db));
}
} // namespace

RawQuery::RawQuery(Session &, const char *sql) : db_(db_connection().getHandle())
{
    if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr); rc != SQLITE_OK)
        fail(db_, rc);
}

RawQuery::~RawQuery()
{
    sqlite3_finalize(st_);
}

void RawQuery::bind(int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (const int rc = sqlite3_bind_text(st_, i, utf8.constData(), static_cast<int>(utf8.size()),
                                         SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(db_, rc);
}

void RawQuery::bind(int i, int64_t value)
{
    if (const int rc = sqlite3_bind_int64(st_, i, value); rc != SQLITE_OK)
        fail(db_, rc);
}

bool RawQuery::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(db_, rc);
    return false;
}
