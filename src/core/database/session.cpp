#include "core/database/session.h"

#include "core/database/connection.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <cassert>
#include <cstdio>
#include <exception>

namespace {
int &open_sessions()
{
    static int count = 0;
    return count;
}

// False once SQLite has rolled the transaction back by itself (SQLITE_FULL, SQLITE_IOERR and
// the like may do that), so that there is nothing left to roll back.
bool transaction_active(SQLite::Database &db)
{
    return sqlite3_get_autocommit(db.getHandle()) == 0;
}
} // namespace

int open_session_count() { return open_sessions(); }

Session::Session(SessionKind kind) : depth_(open_sessions())
{
    if (depth_ > 0)
        savepoint_ = "session_" + std::to_string(depth_);
    begin(kind == SessionKind::MayWrite);
    ++open_sessions();
}

Session::~Session()
{
    assert(open_sessions() == depth_ + 1 && "sessions must close in reverse order of opening");
    --open_sessions();
    try {
        undo();
    } catch (const std::exception &e) {
        // A destructor must not throw; the transaction is gone either way.
        std::fprintf(stderr, "database session: rollback failed: %s\n", e.what());
    }
}

void Session::begin(bool immediate)
{
    // A savepoint joins the outer session's transaction and its lock.
    if (!savepoint_.empty()) {
        db().exec("SAVEPOINT " + savepoint_);
        return;
    }
    if (immediate) {
        try {
            db().exec("BEGIN IMMEDIATE");
            return;
        } catch (const SQLite::Exception &e) {
            // A file that cannot be written at all (read-only media or mode) can still be
            // read; its writes then fail one by one with the same reason.
            if ((e.getErrorCode() & 0xff) != SQLITE_READONLY)
                throw;
        }
    }
    db().exec("BEGIN");
}

void Session::commit()
{
    if (savepoint_.empty())
        db().exec("COMMIT");
    else
        db().exec("RELEASE " + savepoint_);
    begin(false);
}

void Session::undo()
{
    if (!transaction_active(db()))
        return;
    if (savepoint_.empty()) {
        db().exec("ROLLBACK");
    } else {
        db().exec("ROLLBACK TO " + savepoint_);
        db().exec("RELEASE " + savepoint_);
    }
}

void Session::rollback()
{
    undo();
    begin(false);
}

SQLite::Database &Session::db() { return db_connection(); }

SQLite::Statement Session::prepare(const std::string &sql) { return SQLite::Statement(db(), sql); }

int Session::exec(const std::string &sql) { return db().exec(sql); }

int64_t Session::last_insert_id() { return db().getLastInsertRowid(); }

Session get_session() { return Session(SessionKind::MayWrite); }

Session get_read_session() { return Session(SessionKind::ReadOnly); }
