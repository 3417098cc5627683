#include "core/database/connection.h"

#include "core/app_paths.h"

#include <SQLiteCpp/Database.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<SQLite::Database> &connection_slot()
{
    static std::unique_ptr<SQLite::Database> db;
    return db;
}
} // namespace

QString DB_PATH() { return app_path(u"pos.db"_s); }

SQLite::Database &db_connection()
{
    auto &slot = connection_slot();
    if (!slot)
        slot = std::make_unique<SQLite::Database>(DB_PATH().toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    return *slot;
}

void close_db_connection() { connection_slot().reset(); }
