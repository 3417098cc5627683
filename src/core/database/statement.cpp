/*
 * Gives callers one statement interface over every engine: Statement owns an engine's
 * StatementImpl and passes binds, steps and resets on to it. getColumn() checks that there is a
 * row and that the index is in range, then returns a ColumnValue, which reads through the
 * implementation on demand. A ColumnValue therefore must not outlive its statement, and it reads
 * whichever row is current at that moment.
 */
#include "core/database/statement.h"

#include "core/database/engine.h"

#include <sqlite3.h>

#include <utility>

DbError::DbError(const std::string &message, int code, int extended_code)
    : std::runtime_error(message), code_(code), extended_code_(extended_code)
{
}

// The codes are SQLite's on every engine: another engine's failures are given the SQLite code
// of the same kind.
bool DbError::is_constraint() const
{
    // The low byte is the primary code: a unique violation, 2067 (0x813), gives 0x13, which is 19,
    // SQLITE_CONSTRAINT.
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

bool DbError::is_read_only() const
{
    return (code_ & 0xff) == SQLITE_READONLY;
}

bool ColumnValue::isNull() const
{
    return st_->is_null(index_);
}

int64_t ColumnValue::getInt64() const
{
    return st_->int64(index_);
}

int ColumnValue::getInt() const
{
    return static_cast<int>(st_->int64(index_));
}

double ColumnValue::getDouble() const
{
    return st_->real(index_);
}

std::string ColumnValue::getString() const
{
    // Null and empty text both come back empty; isNull() tells them apart.
    const auto text = st_->bytes(index_);
    return text ? std::string(*text) : std::string();
}

const char *ColumnValue::getText(const char *if_null) const
{
    const auto text = st_->bytes(index_);
    // The pointer is into the statement's own row, so copy the text before stepping or resetting.
    return text ? text->data() : if_null;
}

const void *ColumnValue::getBlob() const
{
    const auto text = st_->bytes(index_);
    return text ? text->data() : nullptr;
}

int ColumnValue::getBytes() const
{
    const auto text = st_->bytes(index_);
    return text ? int(text->size()) : 0;
}

Statement::Statement(std::unique_ptr<StatementImpl> impl) : impl_(std::move(impl)) {}

Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;
Statement &Statement::operator=(Statement &&other) noexcept = default;

void Statement::bind(int i, int value)
{
    impl_->bind_int64(i, value);
}

void Statement::bind(int i, int64_t value)
{
    impl_->bind_int64(i, value);
}

void Statement::bind(int i, double value)
{
    impl_->bind_double(i, value);
}

void Statement::bind(int i, const std::string &text)
{
    impl_->bind_text(i, text);
}

void Statement::bind(int i, const char *text)
{
    impl_->bind_text(i, text);
}

void Statement::bind(int i)
{
    impl_->bind_null(i);
}

bool Statement::executeStep()
{
    return impl_->step();
}

int Statement::exec()
{
    // The first step does the write; a row here means the SQL was a query.
    if (executeStep())
        throw DbError("a statement run for its changes returned rows", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    return impl_->changes();
}

void Statement::send()
{
    // True means the engine took the statement itself. Otherwise it runs to its end now, and its
    // count is noted for Session::sent_changes().
    if (impl_->send())
        return;
    while (executeStep()) {
    }
    db_engine().note_sent(impl_->changes());
}

void Statement::reset()
{
    // Cleared first, so that getColumn() refuses to read even if the engine's reset throws.
    impl_->has_row = false;
    impl_->reset();
}

void Statement::clearBindings()
{
    impl_->clear_bindings();
}

ColumnValue Statement::getColumn(int index) const
{
    if (!impl_->has_row)
        throw DbError("no row to read: the statement has not stepped onto one", SQLITE_MISUSE,
                      SQLITE_MISUSE);
    if (index < 0 || index >= impl_->column_count())
        throw DbError("no such column: " + std::to_string(index), SQLITE_RANGE, SQLITE_RANGE);
    return ColumnValue(impl_.get(), index);
}

int Statement::getColumnCount() const
{
    return impl_->column_count();
}
