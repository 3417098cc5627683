#include "core/database/change_notes.h"

#include "core/database/engine.h"
#include "core/database/sqlite_connection.h"

#include "core/database/statement.h"

#include <SQLiteCpp/Database.h>

namespace
{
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
    // A shared server has other tills writing too: the copy is read whole each time.
    if (db_engine().kind() != EngineKind::Sqlite) {
        connection_serial_ = 0;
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
    if (connection_serial_ == 0 || connection_serial_ != db_connection_serial() ||
        data_version_ != data_version())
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
