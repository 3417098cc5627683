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

Session::Session() : depth_(open_sessions())
{
    if (depth_ > 0)
        savepoint_ = "session_" + std::to_string(depth_);
    begin();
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

void Session::begin()
{
    if (savepoint_.empty())
        db().exec("BEGIN");
    else
        db().exec("SAVEPOINT " + savepoint_);
}

void Session::commit()
{
    if (savepoint_.empty())
        db().exec("COMMIT");
    else
        db().exec("RELEASE " + savepoint_);
    begin();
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
    begin();
}

SQLite::Database &Session::db() { return db_connection(); }

SQLite::Statement Session::prepare(const std::string &sql) { return SQLite::Statement(db(), sql); }

int Session::exec(const std::string &sql) { return db().exec(sql); }

int64_t Session::last_insert_id() { return db().getLastInsertRowid(); }

Session get_session() { return Session(); }
