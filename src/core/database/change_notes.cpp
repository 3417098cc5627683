#include "core/database/change_notes.h"

#include "core/database/engine.h"
#include "core/database/sqlite_connection.h"

#include "core/database/statement.h"

#include <SQLiteCpp/Database.h>

namespace
{
bool on_server()
{
    return db_engine().kind() != EngineKind::Sqlite;
}

// The newest entry of a shared server's change log (schema.cpp), 0 when it is empty.
int64_t newest_change()
{
    auto &st = cached_statement("SELECT coalesce(max(seq), 0) FROM change_log");
    const int64_t seq = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    st.reset();
    return seq;
}

// Another till's rows changed since `seen`, read from the server's change log; nullopt when
// the log no longer reaches back that far, a table was emptied whole, or more than `most` rows
// changed.
std::optional<std::vector<int64_t>> server_changes(const std::string &table, int64_t &seen,
                                                   std::size_t most)
{
    auto &range = cached_statement("SELECT coalesce(min(seq), 0), coalesce(max(seq), 0) "
                                   "FROM change_log");
    if (!range.executeStep())
        return std::nullopt;
    const int64_t oldest = range.getColumn(0).getInt64();
    const int64_t newest = range.getColumn(1).getInt64();
    range.reset();
    if (newest == seen)
        return std::vector<int64_t>();
    if (newest < seen || oldest > seen + 1)
        return std::nullopt; // the log was pruned (or restored) past what this copy saw
    auto &st = cached_statement("SELECT DISTINCT row_id FROM change_log "
                                "WHERE tbl = ?1 AND seq > ?2 AND seq <= ?3");
    st.bind(1, table);
    st.bind(2, seen);
    st.bind(3, newest);
    std::vector<int64_t> ids;
    bool whole = false;
    while (st.executeStep()) {
        const int64_t id = st.getColumn(0).getInt64();
        whole |= id < 0 || ids.size() == most;
        ids.push_back(id);
    }
    st.reset();
    if (whole)
        return std::nullopt;
    seen = newest;
    return ids;
}

int64_t data_version()
{
    auto &st = cached_statement("PRAGMA data_version");
    const int64_t version = st.executeStep() ? st.getColumn(0).getInt64() : 0;
    st.reset();
    return version;
}
} // namespace

ChangeNotes::ChangeNotes(std::string name, std::string table, std::string columns)
    : name_(std::move(name)), table_(std::move(table)), columns_(std::move(columns)),
      select_("SELECT DISTINCT row_id FROM temp." + name_)
{
}

void ChangeNotes::restart()
{
    // On a shared server every till's writes are in its change log.
    if (on_server()) {
        data_version_ = newest_change();
        connection_serial_ = db_connection_serial();
        return;
    }
    sqlite3 *db = db_connection().getHandle();
    // A trigger's statements name their table unqualified; a temporary trigger finds the
    // temporary table first.
    const std::string note = " BEGIN INSERT INTO " + name_ + " VALUES ";
    exec_sql(db, "CREATE TEMP TABLE IF NOT EXISTS " + name_ + " (row_id INTEGER NOT NULL)");
    exec_sql(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + name_ + "_added AFTER INSERT ON main." +
                     table_ + note + "(NEW.id); END");
    exec_sql(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + name_ + "_changed AFTER UPDATE OF " +
                     columns_ + " ON main." + table_ + note + "(OLD.id), (NEW.id); END");
    exec_sql(db, "CREATE TEMP TRIGGER IF NOT EXISTS " + name_ + "_removed AFTER DELETE ON main." +
                     table_ + note + "(OLD.id); END");
    // Noted and versioned under one look at the file: whatever changes after this is noted or
    // moves the data version.
    exec_sql(db, "DELETE FROM temp." + name_);
    data_version_ = data_version();
    connection_serial_ = db_connection_serial();
}

std::optional<std::vector<int64_t>> ChangeNotes::take(std::size_t most)
{
    if (connection_serial_ == 0 || connection_serial_ != db_connection_serial())
        return std::nullopt;
    if (on_server())
        return server_changes(table_, data_version_, most);
    if (data_version_ != data_version())
        return std::nullopt;
    std::vector<int64_t> ids;
    Statement &st = cached_statement(select_.c_str());
    while (st.executeStep()) {
        if (ids.size() == most) {
            st.reset();
            return std::nullopt;
        }
        ids.push_back(st.getColumn(0).getInt64());
    }
    st.reset();
    if (!ids.empty())
        exec_sql(db_connection().getHandle(), "DELETE FROM temp." + name_);
    return ids;
}

std::string in_list(const std::vector<int64_t> &ids)
{
    std::string out = "IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(ids[i]);
    }
    return out + ")";
}
