#include "core/database/sqlite_engine.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace
{

class SqliteStatement final : public StatementImpl
{
public:
    SqliteStatement(sqlite3 *db, const std::string &sql) : db_(db)
    {
        if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st_, nullptr);
            rc != SQLITE_OK)
            throw_sqlite_error(db, rc);
    }
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    void bind_int64(int i, int64_t value) override { check(sqlite3_bind_int64(st_, i, value)); }
    void bind_double(int i, double value) override { check(sqlite3_bind_double(st_, i, value)); }
    void bind_text(int i, std::string_view text) override
    {
        check(sqlite3_bind_text(st_, i, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    void bind_null(int i) override { check(sqlite3_bind_null(st_, i)); }

    bool step() override
    {
        const int rc = sqlite3_step(st_);
        has_row = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw_sqlite_error(db_, rc);
        return has_row;
    }
    int changes() const override { return sqlite3_changes(db_); }
    void reset() override
    {
        has_row = false;
        check(sqlite3_reset(st_));
    }
    void clear_bindings() override { check(sqlite3_clear_bindings(st_)); }

    int column_count() const override { return sqlite3_column_count(st_); }
    bool is_null(int column) const override
    {
        return sqlite3_column_type(st_, column) == SQLITE_NULL;
    }
    int64_t int64(int column) const override { return sqlite3_column_int64(st_, column); }
    double real(int column) const override { return sqlite3_column_double(st_, column); }
    std::optional<std::string_view> bytes(int column) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_, column));
        if (!text)
            return std::nullopt;
        return std::string_view(text, std::size_t(sqlite3_column_bytes(st_, column)));
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw_sqlite_error(db_, rc);
    }

    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
};

} // namespace

SqliteEngine::SqliteEngine(const QString &path)
{
    // Only the UI thread uses this connection (a backup's worker opens its own), so it needs
    // none of SQLite's per-call locking: reading 100,000 rows of ten columns would otherwise
    // take and release a lock a million times.
    try {
        db_ = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
            DB_BUSY_TIMEOUT_MS);
    } catch (const SQLite::Exception &e) {
        throw DbError(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
    }
    // Pages read stay in the connection's memory up to this size (in KiB), instead of SQLite's
    // 2 MB: a report over a year of sales reads the same index and catalogue pages many times.
    // Memory only; nothing about how the file is written changes.
    exec("PRAGMA cache_size = -" + std::to_string(DB_PAGE_CACHE_KIB));
}

SqliteEngine::~SqliteEngine() = default;

sqlite3 *SqliteEngine::handle() const
{
    return db_->getHandle();
}

std::unique_ptr<StatementImpl> SqliteEngine::prepare(const std::string &sql)
{
    return std::make_unique<SqliteStatement>(handle(), sql);
}

int SqliteEngine::exec(const std::string &sql)
{
    return exec_sql(handle(), sql);
}

void SqliteEngine::begin(bool write_lock)
{
    sent_.clear(); // a transaction's answers never count in another's
    if (write_lock) {
        try {
            exec("BEGIN IMMEDIATE");
            return;
        } catch (const DbError &e) {
            // A file that cannot be written at all (read-only media or mode) can still be
            // read; its writes then fail one by one with the same reason.
            if (!e.is_read_only())
                throw;
        }
    }
    exec("BEGIN");
}

void SqliteEngine::lock_writes()
{
    // SQLite takes the write lock at a transaction's first write.
}

void SqliteEngine::begin_read()
{
    sent_.clear(); // a transaction's answers never count in another's
    // A deferred transaction reads one snapshot of the file from its first read on.
    exec("BEGIN");
}

void SqliteEngine::commit()
{
    sent_.clear(); // a transaction's answers never count in another's
    exec("COMMIT");
}

void SqliteEngine::rollback()
{
    sent_.clear(); // a transaction's answers never count in another's
    exec("ROLLBACK");
}

bool SqliteEngine::in_transaction()
{
    return sqlite3_get_autocommit(handle()) == 0;
}
