/*
 * Holds the process's one database connection and opens it at first use. The setting decides the
 * engine: text from the environment or the configuration file leads to PostgreSQL, none to SQLite
 * on the local file. Cached statements and the serial live beside the engine, so closing drops the
 * statements, while the serial goes on counting and marks the next opening as a new one. The last
 * functions work on separate SQLite handles that callers own, and turn SQLite's result codes into
 * DbError.
 */
#include "core/database/sqlite_connection.h"

#include "core/app_paths.h"
#include "core/currency.h"

#include "core/database/postgres_engine.h"
#include "core/database/sqlite_engine.h"
#include "core/database/statement.h"

#include <QFile>
#include <QSysInfo>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace
{
// The engine and its cached statements live together, so that the statements are always
// finalised before the connection closes, also at program exit.
struct Connection {
    std::unique_ptr<Engine> engine;
    // Kept by close(), so no two openings share a number: the first gives 1, a close and reopening
    // 2.
    uint64_t serial = 0; // raised at every opening
    std::map<std::string, std::unique_ptr<Statement>> statements;

    ~Connection() { close(); }
    void close()
    {
        statements.clear();
        engine.reset();
    }
};

Connection &connection()
{
    static Connection c;
    return c;
}

std::unique_ptr<Engine> open_engine()
{
    const QString server = database_server_setting();
    if (server.isEmpty())
        return std::make_unique<SqliteEngine>(DB_PATH());
    return std::make_unique<PostgresEngine>(postgres_conninfo(server));
}
} // namespace

QString DB_PATH()
{
    return app_path(u"pos.db"_s);
}

// An environment value wins over the file. A missing or unreadable file counts as no setting, and
// so selects SQLite.
QString database_server_setting()
{
    if (const QString value = qEnvironmentVariable(DATABASE_ENV).trimmed(); !value.isEmpty())
        return value;
    QFile file(app_path(QString::fromLatin1(DATABASE_CONF)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            return line;
    }
    return {};
}

const std::string &program_mark()
{
    static const std::string mark = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    return mark;
}

QString till_name()
{
    if (const QString value = qEnvironmentVariable(TILL_NAME_ENV).trimmed(); !value.isEmpty())
        return value;
    return QSysInfo::machineHostName();
}

// Asks the open engine instead of the setting, so a changed setting counts only after the
// connection is closed; a closed one is opened by this call.
bool database_is_shared()
{
    return db_engine().kind() == EngineKind::Postgres;
}

Engine &db_engine()
{
    Connection &c = connection();
    if (!c.engine) {
        // When opening throws, the engine stays null and the serial unchanged, so the next call
        // tries again.
        c.engine = open_engine();
        ++c.serial;
    }
    return *c.engine;
}

SQLite::Database &db_connection()
{
    auto *sqlite = dynamic_cast<SqliteEngine *>(&db_engine());
    if (!sqlite)
        throw DbError("the shop's data is on a database server, not in pos.db", 1, 1);
    return sqlite->database();
}

uint64_t db_connection_serial()
{
    // Opens a closed connection first, since that raises the serial.
    db_engine();
    return connection().serial;
}

Statement &cached_statement(const char *sql)
{
    // Keyed by the text, not the pointer, so equal SQL in two places shares one statement. When
    // prepare throws, the slot stays empty and the next call prepares again.
    auto &slot = connection().statements[sql];
    if (!slot)
        slot = std::make_unique<Statement>(db_engine().prepare(sql));
    // The last user may have stopped before the final row, and SQLite refuses new bindings on a
    // statement that is still running.
    slot->reset();
    slot->clearBindings();
    return *slot;
}

void throw_sqlite_error(sqlite3 *db, int rc)
{
    throw DbError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc,
                  db ? sqlite3_extended_errcode(db) : rc);
}

OwnConnection open_own_connection(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // Owned before the check: SQLite usually hands out a handle even when opening fails, and it
    // must be closed after its message is read.
    OwnConnection connection(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throw_sqlite_error(db, rc);
    return connection;
}

int exec_sql(sqlite3 *db, const std::string &sql)
{
    if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throw_sqlite_error(db, rc);
    // SQLite counts only INSERT, UPDATE and DELETE here; after other statements this is still the
    // earlier count.
    return sqlite3_changes(db);
}

void close_db_connection()
{
    connection().close();
    forget_currency_symbol(); // the next file may hold another store profile
}
