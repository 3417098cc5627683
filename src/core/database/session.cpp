/*
 * Gives nested units of work on the one process connection. The outermost session owns the real
 * transaction, while those opened inside it are savepoints, told apart by a shared count of open
 * sessions. Commit and rollback each open a successor at once, so a session stays usable until its
 * destructor undoes whatever was not committed.
 */
#include "core/database/session.h"

#include "core/database/engine.h"

#include <cassert>
#include <cstdio>
#include <exception>

namespace
{
int &open_sessions()
{
    static int count = 0;
    return count;
}
} // namespace

int open_session_count()
{
    return open_sessions();
}

// The first session gets depth 0 and no savepoint, the next one "session_1". The count rises only
// after begin succeeds, since a throwing constructor runs no destructor to lower it.
Session::Session(SessionKind kind) : depth_(open_sessions()), kind_(kind)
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

void Session::begin(bool write_lock)
{
    Engine &engine = db_engine();
    // A savepoint joins the outer session's transaction and its lock.
    if (!savepoint_.empty())
        engine.exec("SAVEPOINT " + savepoint_);
    else if (kind_ == SessionKind::ReadOnly)
        engine.begin_read();
    else
        engine.begin(write_lock);
}

std::vector<int> Session::sent_changes()
{
    return db_engine().sent_changes();
}

void Session::commit()
{
    Engine &engine = db_engine();
    if (savepoint_.empty())
        engine.commit();
    else
        engine.exec("RELEASE " + savepoint_);
    // The successor starts without the write lock; prepare and exec ask for it. Releasing a
    // savepoint only merges its work into the outer session, which can still undo it.
    begin(false);
}

void Session::undo()
{
    Engine &engine = db_engine();
    engine.forget_sent();
    if (!in_transaction())
        return;
    if (savepoint_.empty()) {
        engine.rollback();
    } else {
        engine.exec("ROLLBACK TO " + savepoint_);
        // ROLLBACK TO leaves the savepoint itself in place, so it must also be released.
        engine.exec("RELEASE " + savepoint_);
    }
}

void Session::rollback()
{
    undo();
    begin(false);
}

Statement Session::prepare(const std::string &sql)
{
    Engine &engine = db_engine();
    if (kind_ == SessionKind::MayWrite)
        engine.lock_writes();
    return Statement(engine.prepare(sql));
}

int Session::exec(const std::string &sql)
{
    Engine &engine = db_engine();
    if (kind_ == SessionKind::MayWrite)
        engine.lock_writes();
    return engine.exec(sql);
}

bool Session::in_transaction()
{
    return db_engine().in_transaction();
}

Session get_session()
{
    return Session(SessionKind::MayWrite);
}

Session get_read_session()
{
    return Session(SessionKind::ReadOnly);
}
