#pragma once

#include "core/database/statement.h"

#include <cstdint>
#include <string>
#include <vector>

// A unit of work on pos.db. Writes execute at once inside the session's transaction, so a new
// row has its id immediately; nothing is visible outside until commit(). Destroying a session
// without committing discards what it wrote since its last commit. A session opened while
// another is alive becomes a savepoint of it; sessions end in the reverse order of opening.
// After commit() the session stays usable and its further writes form a new transaction.
// When SQLite has already ended the transaction by itself (a full disk, an I/O error), rolling
// back is no error: there is nothing left to undo, and the error that ended it is what counts.
//
// A session that may write takes the database's write lock as it begins (BEGIN IMMEDIATE),
// waiting up to the busy timeout for another connection to finish: a transaction that read
// first and wrote later could not wait, and would fail at once with "database is locked" when
// another process wrote at the same moment. A read session begins without a lock, so long
// reports never hold up the tills; it must not write. After commit() the session begins again
// without a lock, so a commit never waits for anyone once its data is safe.
enum class SessionKind { MayWrite, ReadOnly };

class Session final {
public:
    explicit Session(SessionKind kind = SessionKind::MayWrite);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void commit();
    void rollback();

    Statement prepare(const std::string &sql);
    // Runs one or more statements that return no rows; the rows the last one changed.
    int exec(const std::string &sql);
    // The rows each statement sent (Statement::send) since the last call changed, in order.
    // Throws the first failure among them.
    std::vector<int> sent_changes();
    // False once the database has ended the transaction by itself (a full disk, an I/O
    // error): there is nothing left to roll back.
    bool in_transaction();

private:
    void begin(bool write_lock);
    void undo();
    int depth_;
    SessionKind kind_;
    std::string savepoint_;
};

// A new database session with the contract above, that may write.
Session get_session();
// A new session that only reads (reports, look-ups, lists).
Session get_read_session();

// How many sessions are alive. A session must never stay open while the program waits for the
// user (a dialog, a message box): it would block every other writer for as long as that takes.
int open_session_count();
