#pragma once

// The engine behind the process connection, for the database code itself: SQLite on the file
// beside the program (the default), or a PostgreSQL server that several tills share. Sessions,
// statements and raw reads (session.h, statement.h, raw_query.h) are written against this
// interface only; nothing above core/database includes it.

#include "core/database/connection.h"
#include "core/database/db_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A prepared statement: ?N (or ?) parameters from 1, texts copied when bound. Values of the
// current row read the way SQLite reads them: a null number is 0, a real read as an integer is
// truncated, and a text is its UTF-8 bytes. Every failure throws DbError.
class StatementImpl
{
public:
    virtual ~StatementImpl() = default;

    virtual void bind_int64(int i, int64_t value) = 0;
    virtual void bind_double(int i, double value) = 0;
    virtual void bind_text(int i, std::string_view text) = 0;
    virtual void bind_null(int i) = 0;

    // The next row: true while there is one.
    virtual bool step() = 0;
    // The rows the statement changed, once it has run to its end.
    virtual int changes() const = 0;
    // Ready to run again, bindings kept.
    virtual void reset() = 0;
    virtual void clear_bindings() = 0;

    virtual int column_count() const = 0;
    virtual bool is_null(int column) const = 0;
    virtual int64_t int64(int column) const = 0;
    virtual double real(int column) const = 0;
    // The value's bytes, nul-terminated behind their end; nullopt for null. Valid until the
    // next step.
    virtual std::optional<std::string_view> bytes(int column) const = 0;

    // Runs the statement for its changes without waiting for the answer, where the engine
    // can (a server: the answers come back together at Engine::sent_changes()). False where
    // the engine answers at once: the statement has not run, and the caller runs it.
    virtual bool send() { return false; }

    // The rows are to be read a batch at a time, for a read that may hold a year of sales: a
    // server otherwise sends the whole result, and it is held in memory before the first row is
    // read. An engine that steps through its rows as they are read ignores it.
    virtual void read_in_batches() {}

    bool has_row = false;
};

// One connection. Sessions call begin/commit/... in strict nesting; the engine keeps whether
// the open transaction holds the write lock.
class Engine
{
public:
    virtual ~Engine() = default;

    virtual EngineKind kind() const = 0;
    virtual std::unique_ptr<StatementImpl> prepare(const std::string &sql) = 0;
    // Runs one or more statements that return no rows; the rows the last one changed.
    virtual int exec(const std::string &sql) = 0;

    // A transaction, with the write lock (one writer at a time, waiting up to the busy timeout
    // for another) or without it.
    virtual void begin(bool write_lock) = 0;
    // A transaction begun without the write lock that is about to write takes it here (no-op
    // where the engine takes it by itself at the first write, or when it is already held).
    virtual void lock_writes() = 0;
    // A transaction that only reads: it sees the data of one moment throughout.
    virtual void begin_read() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // False once the engine has ended the transaction by itself (a full disk, an I/O error):
    // there is nothing left to roll back.
    virtual bool in_transaction() = 0;

    // The rows each statement sent since the last call changed, in the order they were sent
    // (Statement::send). Throws the first failure among them.
    virtual std::vector<int> sent_changes() { return std::exchange(sent_, {}); }
    // A statement that ran at once instead of being sent: its changes, for sent_changes().
    void note_sent(int changes) { sent_.push_back(changes); }
    // Drops the answers of the statements sent, failures included: the work they belong to is
    // being undone.
    virtual void forget_sent() { sent_.clear(); }

protected:
    std::vector<int> sent_;
};

// The process connection's engine, opened on first use (connection.cpp).
Engine &db_engine();
