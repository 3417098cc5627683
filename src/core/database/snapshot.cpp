/*
 * Moves the shop's tables and pictures between a PostgreSQL server and local files. Export and
 * import both walk the tables of schema_ddl() and use the columns both sides have, so an older
 * layout still fits. Rows travel in batches: out through a server cursor into a prepared SQLite
 * insert, in through COPY text built from a SQLite select. Each public function opens its own
 * connections and does its server work in one transaction, so a failure part way leaves the target
 * database as it was. Pictures travel as base64 text, since statements bind and return text.
 */
#include "core/database/snapshot.h"

#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/database/sqlite_connection.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Rows fetched from the server at a time: a year of sales never sits in memory whole.
constexpr int FETCH_ROWS = 5000;
// Rows sent to the server at a time when a file's table is loaded.
constexpr int COPY_ROWS = 2000;

// Opens a new connection for each call, owned by the caller; letting it go without a commit
// discards its transaction. Throws when no server is set.
std::unique_ptr<PostgresEngine> server_connection()
{
    const QString setting = database_server_setting();
    if (setting.isEmpty())
        throw DbError("the shop's data is in pos.db, not on a database server", 1, 1);
    return std::make_unique<PostgresEngine>(postgres_conninfo(setting));
}

// Joins the names for a column list, or repeats `each` once per name: for id and name it gives
// "id, name", and with "?" it gives "?, ?".
std::string joined(const std::vector<std::string> &names, const std::string &each = "")
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + (each.empty() ? names[i] : each);
    return out;
}

// Accepts SQLITE_ROW and SQLITE_DONE as well as SQLITE_OK, so that the result of a step can go
// through it like that of a bind.
void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw_sqlite_error(db, rc);
}

using SqliteStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// The statement is finalized with its owner, which must be declared after the connection so that
// it goes first. On a failed prepare SQLite leaves `st` null, so the throw leaks nothing.
SqliteStatement prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr));
    return SqliteStatement(st, sqlite3_finalize);
}

// The columns of a table in a SQLite file (none when it has no such table).
std::vector<std::string> file_columns(sqlite3 *db, const std::string &table)
{
    std::vector<std::string> columns;
    auto st = prepare(db, "SELECT name FROM pragma_table_info(?)");
    check(db, sqlite3_bind_text(st.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT));
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
    return columns;
}

// The table's columns that a copy of it holds (`present`), with their declared types, in the
// table's order.
struct PresentColumns {
    std::vector<std::string> names;
    std::vector<std::string> types;
};

// Names and types stay in step: types[i] belongs to names[i]. With table columns id, name, price
// and a copy that holds price and id, the result is id, price. A column that only the copy has is
// dropped.
PresentColumns columns_present(const TableDdl &table, const std::vector<std::string> &present)
{
    PresentColumns out;
    for (const TableDdl::Column &c : table.columns) {
        if (std::find(present.begin(), present.end(), c.name) != present.end()) {
            out.names.push_back(c.name);
            out.types.push_back(c.type);
        }
    }
    return out;
}

// The columns of a table on the server (none when it has no such table).
std::vector<std::string> server_columns(PostgresEngine &server, const std::string &table)
{
    std::vector<std::string> columns;
    const auto st = server.prepare("SELECT column_name FROM information_schema.columns WHERE "
                                   "table_schema = current_schema() AND table_name = ?");
    st->bind_text(1, table);
    while (st->step())
        columns.emplace_back(*st->bytes(0));
    return columns;
}

// The file under `folder` for a picture's name on the server, or empty when the name would lead
// outside the folder (the server's rows are not this till's to trust with its files).
QString picture_target(const QString &folder, const QString &name)
{
    // The closing slash keeps out a neighbour whose name begins alike: under /d/pics, the name
    // "../pics2/a.jpg" becomes /d/pics2/a.jpg, which does not start with "/d/pics/".
    const QString root = QDir::cleanPath(folder) + u'/';
    const QString target = QDir::cleanPath(root + name);
    if (name.isEmpty() || QDir::isAbsolutePath(name) || !target.startsWith(root) ||
        target.size() == root.size())
        return {};
    return target;
}

// `what` is a verb that completes "Could not ...". The error is a plain runtime_error, which tells
// a file's failure from the database's DbError.
[[noreturn]] void file_failure(const QString &what, const QString &path, const QString &why)
{
    throw std::runtime_error(
        QStringLiteral("Could not %1 %2: %3").arg(what, path, why).toStdString());
}

// Replaces the server's pictures with the files under `folder`, within the open transaction.
void put_pictures(PostgresEngine &server, const QString &folder)
{
    // This comes first because TRUNCATE fails on a table that does not exist.
    server.exec(PICTURES_TABLE_DDL);
    server.exec("TRUNCATE product_pictures");
    const auto insert = server.prepare(
        "INSERT INTO product_pictures (file_name, data) VALUES (?1, decode(?2, 'base64'))");
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            file_failure(QStringLiteral("read"), path, file.errorString());
        insert->reset();
        // Kept relative to the folder, so that picture_target() can join it to another till's
        // folder: /p/a/b.jpg under /p is stored as "a/b.jpg".
        insert->bind_text(1, base.relativeFilePath(path).toStdString());
        insert->bind_text(2, file.readAll().toBase64().toStdString());
        insert->step();
    }
}

} // namespace

// Reads all names and sizes first, then the data of one picture at a time, so memory holds a
// single picture's bytes however many there are.
QStringList copy_server_pictures(const QString &folder)
{
    const auto server = server_connection();
    server->begin_read();
    // A server no till of this program has started on since it kept pictures has none.
    const auto exists = server->prepare("SELECT to_regclass('product_pictures') IS NOT NULL");
    if (!exists->step() || exists->int64(0) == 0)
        return {};
    struct Kept {
        QString name;
        int64_t size;
    };
    std::vector<Kept> kept;
    {
        const auto list = server->prepare(
            "SELECT file_name, octet_length(data) FROM product_pictures ORDER BY file_name");
        while (list->step()) {
            const std::string_view name = *list->bytes(0);
            kept.push_back({QString::fromUtf8(name.data(), qsizetype(name.size())),
                            list->int64(1)});
        }
    }
    const auto fetch = server->prepare(
        "SELECT encode(data, 'base64') FROM product_pictures WHERE file_name = ?1");
    QStringList names;
    for (const Kept &k : kept) {
        const QString target = picture_target(folder, k.name);
        if (target.isEmpty())
            continue;
        // Added before the size check, because a file already in place belongs in the result too.
        // Taken from the cleaned path, so "a/../b.jpg" is returned as "b.jpg".
        names.append(QDir(folder).relativeFilePath(target));
        const QFileInfo info(target);
        if (info.isFile() && info.size() == k.size)
            continue;
        fetch->reset();
        fetch->bind_text(1, k.name.toStdString());
        if (!fetch->step()) { // removed since the list was read: not in this snapshot after all
            names.removeLast();
            continue;
        }
        const std::string_view text = *fetch->bytes(0);
        // fromRawData() borrows the statement's text without copying it, so the decoding has to
        // finish before `fetch` is used again.
        const QByteArray data =
            QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        if (!QDir().mkpath(info.absolutePath()))
            file_failure(QStringLiteral("create"), info.absolutePath(),
                         QStringLiteral("the folder could not be made"));
        // QSaveFile writes beside the target and replaces it at commit(), so a failed write leaves
        // a picture already there intact.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            file_failure(QStringLiteral("write"), target, file.errorString());
    }
    server->rollback();
    return names;
}

// Creates each table in the file, copies its rows through a cursor, and commits the file only when
// every table is done.
void export_snapshot(const QString &destination, const std::function<void(int, int)> &step)
{
    const std::vector<TableDdl> tables = schema_ddl(EngineKind::Sqlite);
    const int total = int(tables.size());
    step(0, total);
    const OwnConnection file =
        open_own_connection(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = file.get();
    // One transaction around the tables, rows and version: if anything throws, closing the
    // connection undoes them all. It also spares a disk sync for each insert.
    exec_sql(db, "BEGIN");
    const auto server = server_connection();
    // One snapshot of every table: the tills go on selling meanwhile.
    server->begin_read();
    int done = 0;
    for (const TableDdl &t : tables) {
        exec_sql(db, t.create_table);
        for (const std::string &ix : t.create_indexes)
            exec_sql(db, ix);
        // The columns the server's table has: one made by an older program lacks the newer
        // ones, which the file then holds as null.
        const auto [names, types] = columns_present(t, server_columns(*server, t.name));
        // The server has no such table: the file keeps it empty, and it still counts as a step, so
        // that progress reaches the total.
        if (names.empty()) {
            step(++done, total);
            continue;
        }
        // Both this insert and the cursor's select are built from `names`, so column i fetched
        // (from 0) belongs to parameter i + 1.
        auto insert = prepare(db, "INSERT INTO " + t.name + " (" + joined(names) + ") VALUES (" +
                                      joined(names, "?") + ")");
        // The cursor lives within the server's transaction and is closed after each table, which
        // frees its name for the next.
        server->exec("DECLARE snapshot NO SCROLL CURSOR FOR SELECT " + joined(names) + " FROM " +
                     t.name + " ORDER BY id");
        const auto fetch =
            server->prepare("FETCH " + std::to_string(FETCH_ROWS) + " FROM snapshot");
        for (bool more = true; more;) {
            fetch->reset();
            int rows = 0;
            while (fetch->step()) {
                ++rows;
                // SQLite refuses new bindings on a statement that has stepped until it is reset.
                // The result can be ignored: the step before was already checked.
                sqlite3_reset(insert.get());
                for (int i = 0; i < int(names.size()); ++i) {
                    // The declared type picks how the value is read: whole numbers and booleans as
                    // integers, FLOAT as a double, any other type as text.
                    const std::string &type = types[std::size_t(i)];
                    sqlite3_stmt *st = insert.get();
                    if (fetch->is_null(i))
                        check(db, sqlite3_bind_null(st, i + 1));
                    else if (type == "INTEGER" || type == "BOOLEAN")
                        check(db, sqlite3_bind_int64(st, i + 1, fetch->int64(i)));
                    else if (type == "FLOAT")
                        check(db, sqlite3_bind_double(st, i + 1, fetch->real(i)));
                    else {
                        const std::string_view text = *fetch->bytes(i);
                        check(db, sqlite3_bind_text(st, i + 1, text.data(), int(text.size()),
                                                    SQLITE_TRANSIENT));
                    }
                }
                check(db, sqlite3_step(insert.get()));
            }
            // A batch that is not full is the last. 12,000 rows come as 5,000, 5,000 and 2,000;
            // exactly 10,000 need a third fetch that returns none.
            more = rows == FETCH_ROWS;
        }
        server->exec("CLOSE snapshot");
        step(++done, total);
    }
    // Built once the rows are in, which costs less than updating them at each insert.
    for (const SecondaryIndex &ix : secondary_indexes())
        exec_sql(db, ix.create_sql());
    exec_sql(db, "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    // Nothing was written on the server. Ending its transaction first means a failure here still
    // leaves the file uncommitted.
    server->rollback();
    exec_sql(db, "COMMIT");
}

// Empties the server's tables, loads each from the file, then sets its numbering: with a highest
// id of 41 the next row gets 42, and an empty table starts at 1.
void import_snapshot(const QString &source, const QString &pictures,
                     const std::function<void(int, int)> &step, bool *complete)
{
    const std::vector<TableDdl> tables = schema_ddl(EngineKind::Sqlite);
    const int total = int(tables.size());
    step(0, total);
    const OwnConnection file = open_own_connection(source, SQLITE_OPEN_READONLY);
    sqlite3 *db = file.get();
    const auto server = server_connection();
    server->begin(true);
    std::vector<std::string> names;
    for (const TableDdl &t : tables)
        names.push_back(t.name);
    // All tables go in one command, because PostgreSQL refuses to truncate a table that another
    // one references unless both are named together.
    server->exec("TRUNCATE " + joined(names) + " RESTART IDENTITY");
    int done = 0;
    for (const TableDdl &t : tables) {
        const std::vector<std::string> columns = columns_present(t, file_columns(db, t.name)).names;
        // A table the file lacks is skipped here and stays empty on the server.
        if (!columns.empty()) {
            auto read = prepare(db, "SELECT " + joined(columns) + " FROM " + t.name);
            sqlite3_stmt *st = read.get();
            server->copy_in(
                "COPY " + t.name + " (" + joined(columns) + ") FROM STDIN", [&](std::string &rows) {
                    int rc = SQLITE_ROW;
                    // The count is tested before the step, so a full batch never steps onto a row
                    // it would then lose. 4,500 rows go as 2,000, 2,000 and 500; after exactly
                    // 2,000, one more call finds the end and adds nothing.
                    for (int n = 0; n < COPY_ROWS && (rc = sqlite3_step(st)) == SQLITE_ROW; ++n) {
                        for (int i = 0; i < int(columns.size()); ++i) {
                            if (i)
                                rows += '\t';
                            // Goes by the type of the stored value, not the column's, since SQLite
                            // may hold different types in one column.
                            switch (sqlite3_column_type(st, i)) {
                            case SQLITE_NULL:
                                // COPY's mark for null, which keeps it apart from an empty text.
                                rows += "\\N";
                                break;
                            case SQLITE_INTEGER:
                                rows += std::to_string(sqlite3_column_int64(st, i));
                                break;
                            case SQLITE_FLOAT:
                                append_copy_real(rows, sqlite3_column_double(st, i));
                                break;
                            default:
                                append_copy_text(
                                    rows, std::string_view(reinterpret_cast<const char *>(
                                                               sqlite3_column_text(st, i)),
                                                           std::size_t(sqlite3_column_bytes(st, i))));
                            }
                        }
                        rows += '\n';
                    }
                    // The loop also stops on an error; without this check, a read that failed half
                    // way would pass for the end of the table.
                    check(db, rc);
                    return rc == SQLITE_ROW;
                });
        }
        // New rows are numbered after the highest id restored, as SQLite numbers them.
        server->exec("SELECT setval(pg_get_serial_sequence('" + t.name +
                     "', 'id'), "
                     "coalesce((SELECT max(id) FROM " +
                     t.name + "), 0) + 1, false)");
        step(++done, total);
    }
    // Without such a folder the server's pictures stay as they are.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        put_pictures(*server, pictures);
    // Sent at the commit, to every till but this program (its own connection marks it).
    const auto tell =
        server->prepare(std::string("SELECT pg_notify(") + SHARED_CHANGES_CHANNEL + ", ?1)");
    // SharedChanges::poll() cuts off the prefix and compares the rest with its own mark.
    tell->bind_text(1, std::string(SHOP_RESTORED_MESSAGE) + program_mark());
    tell->step();
    server->commit();
    // Set only after the commit has returned; when anything before it throws, the caller's value
    // is left alone.
    if (complete)
        *complete = true;
}
