#pragma once

// SQLite as the engine of the process connection: the file beside the program.

#include "core/database/engine.h"
#include "core/database/sqlite_connection.h"

#include <QString>

#include <memory>

class SqliteEngine final : public Engine
{
public:
    // Opens (or creates) the file at `path` with SQLite's defaults (rollback journal, foreign
    // keys not enforced), a busy timeout of DB_BUSY_TIMEOUT_MS and a page cache of
    // DB_PAGE_CACHE_KIB. Throws DbError.
    explicit SqliteEngine(const QString &path);
    ~SqliteEngine() override;

    SQLite::Database &database() { return *db_; }
    sqlite3 *handle() const;

    EngineKind kind() const override { return EngineKind::Sqlite; }
    std::unique_ptr<StatementImpl> prepare(const std::string &sql) override;
    int exec(const std::string &sql) override;
    void begin(bool write_lock) override;
    void lock_writes() override;
    void begin_read() override;
    void commit() override;
    void rollback() override;
    bool in_transaction() override;

private:
    std::unique_ptr<SQLite::Database> db_;
};
