#include "core/database/session.h"

#include "core/database/sqlite_connection.h"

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

sqlite3 *handle()
{
    return db_connection().getHandle();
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
        exec("SAVEPOINT " + savepoint_);
        return;
    }
    if (immediate) {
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

void Session::commit()
{
    if (savepoint_.empty())
        exec("COMMIT");
    else
        exec("RELEASE " + savepoint_);
    begin(false);
}

void Session::undo()
{
    if (!in_transaction())
        return;
    if (savepoint_.empty()) {
        exec("ROLLBACK");
    } else {
        exec("ROLLBACK TO " + savepoint_);
        exec("RELEASE " + savepoint_);
    }
}

void Session::rollback()
{
    undo();
    begin(false);
}

Statement Session::prepare(const std::string &sql) { return prepare_statement(handle(), sql); }

int Session::exec(const std::string &sql) { return exec_sql(handle(), sql); }

bool Session::in_transaction() { return sqlite3_get_autocommit(handle()) == 0; }

Session get_session() { return Session(SessionKind::MayWrite); }

Session get_read_session() { return Session(SessionKind::ReadOnly); }
