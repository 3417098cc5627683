#include "core/database/statement.h"

#include "core/database/sqlite_connection.h"

#include <sqlite3.h>

#include <utility>

DbError::DbError(const std::string &message, int code, int extended_code)
    : std::runtime_error(message), code_(code), extended_code_(extended_code)
{
}

bool DbError::is_constraint() const
{
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

bool DbError::is_read_only() const
{
    return (code_ & 0xff) == SQLITE_READONLY;
}

// SQLite's prepared statement and whether it stands on a row.
class StatementImpl final
{
public:
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    bool has_row = false;

    ~StatementImpl() { sqlite3_finalize(st); }
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw_sqlite_error(db, rc);
    }
};

Statement prepare_statement(sqlite3 *db, const std::string &sql)
{
    auto impl = std::make_unique<StatementImpl>();
    impl->db = db;
    if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &impl->st, nullptr);
        rc != SQLITE_OK)
        throw_sqlite_error(db, rc);
    return Statement(std::move(impl));
}

bool ColumnValue::isNull() const
{
    return sqlite3_column_type(st_->st, index_) == SQLITE_NULL;
}

int64_t ColumnValue::getInt64() const
{
    return sqlite3_column_int64(st_->st, index_);
}

int ColumnValue::getInt() const
{
    return sqlite3_column_int(st_->st, index_);
}

double ColumnValue::getDouble() const
{
    return sqlite3_column_double(st_->st, index_);
}

std::string ColumnValue::getString() const
{
    const auto *text = static_cast<const char *>(sqlite3_column_blob(st_->st, index_));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(st_->st, index_)))
                : std::string();
}

const char *ColumnValue::getText(const char *if_null) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_->st, index_));
    return text ? text : if_null;
}

const void *ColumnValue::getBlob() const
{
    return sqlite3_column_blob(st_->st, index_);
}

int ColumnValue::getBytes() const
{
    return sqlite3_column_bytes(st_->st, index_);
}

Statement::Statement(std::unique_ptr<StatementImpl> impl) : impl_(std::move(impl)) {}

Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;
Statement &Statement::operator=(Statement &&other) noexcept = default;

void Statement::bind(int i, int value)
{
    impl_->check(sqlite3_bind_int(impl_->st, i, value));
}

void Statement::bind(int i, int64_t value)
{
    impl_->check(sqlite3_bind_int64(impl_->st, i, value));
}

void Statement::bind(int i, double value)
{
    impl_->check(sqlite3_bind_double(impl_->st, i, value));
}

void Statement::bind(int i, const std::string &text)
{
    impl_->check(sqlite3_bind_text(impl_->st, i, text.data(), int(text.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int i, const char *text)
{
    impl_->check(sqlite3_bind_text(impl_->st, i, text, -1, SQLITE_TRANSIENT));
}

void Statement::bind(int i)
{
    impl_->check(sqlite3_bind_null(impl_->st, i));
}

bool Statement::executeStep()
{
    const int rc = sqlite3_step(impl_->st);
    impl_->has_row = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw_sqlite_error(impl_->db, rc);
    return impl_->has_row;
}

int Statement::exec()
{
    if (executeStep())
        throw DbError("a statement run for its changes returned rows", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    return sqlite3_changes(impl_->db);
}

void Statement::reset()
{
    impl_->has_row = false;
    impl_->check(sqlite3_reset(impl_->st));
}

void Statement::clearBindings()
{
    impl_->check(sqlite3_clear_bindings(impl_->st));
}

ColumnValue Statement::getColumn(int index) const
{
    if (!impl_->has_row)
        throw DbError("no row to read: the statement has not stepped onto one", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    if (index < 0 || index >= sqlite3_column_count(impl_->st))
        throw DbError("no such column: " + std::to_string(index), SQLITE_RANGE, SQLITE_RANGE);
    return ColumnValue(impl_.get(), index);
}

int Statement::getColumnCount() const
{
    return sqlite3_column_count(impl_->st);
}
