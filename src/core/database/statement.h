#pragma once

// The database as the services see it: a prepared statement of the process connection and the
// values of its current row. Nothing here names the engine behind them; the statements are
// prepared through a Session (session.h).

#include "core/database/db_error.h"

#include <cstdint>
#include <memory>
#include <string>

// What an engine keeps of a prepared statement (statement.cpp).
class StatementImpl;

// One value of the current row.
class ColumnValue final
{
public:
    ColumnValue(const StatementImpl *statement, int index) : st_(statement), index_(index) {}

    bool isNull() const;
    // A null number reads as 0.
    int64_t getInt64() const;
    int getInt() const;
    double getDouble() const;
    // The text's UTF-8 bytes; empty for null.
    std::string getString() const;
    // The same as a C string, `if_null` for null; valid until the next step.
    const char *getText(const char *if_null = "") const;
    // The value's bytes and their count; valid until the next step.
    const void *getBlob() const;
    int getBytes() const;

private:
    const StatementImpl *st_;
    int index_;
};

// A prepared statement with ?N parameters (from 1). Texts are copied when bound. Every failure
// throws DbError.
class Statement final
{
public:
    explicit Statement(std::unique_ptr<StatementImpl> impl);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, int value);
    void bind(int i, int64_t value);
    void bind(int i, double value);
    void bind(int i, const std::string &text);
    void bind(int i, const char *text);
    // Binds null.
    void bind(int i);

    // The next row: true while there is one.
    bool executeStep();
    // Runs a statement that returns no rows; the number of rows it changed.
    int exec();
    // Runs a statement for its changes, on a server without waiting for the answer: the
    // statements of a sale go there together. Their changes, in order, and any failure come from
    // Session::sent_changes() (or the failure from the next use of the session). On pos.db it
    // runs at once. Rows it returns (RETURNING) are not read.
    void send();
    // Ready to run again, bindings kept.
    void reset();
    void clearBindings();

    // A value of the current row (from 0).
    ColumnValue getColumn(int index) const;
    int getColumnCount() const;

private:
    std::unique_ptr<StatementImpl> impl_;
};
