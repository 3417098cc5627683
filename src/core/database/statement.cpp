#include "core/database/statement.h"

#include <sqlite3.h>

#include <utility>

namespace
{
[[noreturn]] void fail(sqlite3 *db, int rc)
{
    throw DbError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc,
                  db ? sqlite3_extended_errcode(db) : rc);
}
} // namespace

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

bool ColumnValue::isNull() const
{
    return sqlite3_column_type(st_, index_) == SQLITE_NULL;
}

int64_t ColumnValue::getInt64() const
{
    return sqlite3_column_int64(st_, index_);
}

int ColumnValue::getInt() const
{
    return sqlite3_column_int(st_, index_);
}

double ColumnValue::getDouble() const
{
    return sqlite3_column_double(st_, index_);
}

std::string ColumnValue::getString() const
{
    const auto *text = static_cast<const char *>(sqlite3_column_blob(st_, index_));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(st_, index_))) : std::string();
}

const char *ColumnValue::getText(const char *if_null) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_, index_));
    return text ? text : if_null;
}

const void *ColumnValue::getBlob() const
{
    return sqlite3_column_blob(st_, index_);
}

int ColumnValue::getBytes() const
{
    return sqlite3_column_bytes(st_, index_);
}

Statement::Statement(sqlite3 *db, const std::string &sql) : db_(db)
{
    if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st_, nullptr);
        rc != SQLITE_OK)
        fail(db_, rc);
}

Statement::~Statement()
{
    sqlite3_finalize(st_);
}

Statement::Statement(Statement &&other) noexcept
    : db_(other.db_), st_(std::exchange(other.st_, nullptr)), has_row_(other.has_row_)
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(st_);
        db_ = other.db_;
        st_ = std::exchange(other.st_, nullptr);
        has_row_ = other.has_row_;
    }
    return *this;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(db_, rc);
}

void Statement::bind(int i, int value)
{
    check(sqlite3_bind_int(st_, i, value));
}

void Statement::bind(int i, int64_t value)
{
    check(sqlite3_bind_int64(st_, i, value));
}

void Statement::bind(int i, double value)
{
    check(sqlite3_bind_double(st_, i, value));
}

void Statement::bind(int i, const std::string &text)
{
    check(sqlite3_bind_text(st_, i, text.data(), int(text.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int i, const char *text)
{
    check(sqlite3_bind_text(st_, i, text, -1, SQLITE_TRANSIENT));
}

void Statement::bind(int i)
{
    check(sqlite3_bind_null(st_, i));
}

bool Statement::executeStep()
{
    const int rc = sqlite3_step(st_);
    has_row_ = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db_, rc);
    return has_row_;
}

int Statement::exec()
{
    if (executeStep())
        throw DbError("a statement run for its changes returned rows", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    return sqlite3_changes(db_);
}

void Statement::reset()
{
    has_row_ = false;
    check(sqlite3_reset(st_));
}

void Statement::clearBindings()
{
    check(sqlite3_clear_bindings(st_));
}

ColumnValue Statement::getColumn(int index) const
{
    if (!has_row_)
        throw DbError("no row to read: the statement has not stepped onto one", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    if (index < 0 || index >= sqlite3_column_count(st_))
        throw DbError("no such column: " + std::to_string(index), SQLITE_RANGE, SQLITE_RANGE);
    return ColumnValue(st_, index);
}

int Statement::getColumnCount() const
{
    return sqlite3_column_count(st_);
}
