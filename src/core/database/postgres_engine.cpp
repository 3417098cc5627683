#include "core/database/postgres_engine.h"

#include "core/database/connection.h"
#include "core/database/libpq_library.h"
#include "core/database/schema.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace
{

// SQLite's primary codes, which DbError's questions are asked of (statement.cpp).
constexpr int SQLITE_ERROR_CODE = 1;
constexpr int SQLITE_BUSY_CODE = 5;
constexpr int SQLITE_READONLY_CODE = 8;
constexpr int SQLITE_IOERR_CODE = 10;
constexpr int SQLITE_FULL_CODE = 13;
constexpr int SQLITE_CANTOPEN_CODE = 14;
constexpr int SQLITE_CONSTRAINT_CODE = 19;

// Type numbers of the values sent; 0 lets the server infer a text's type from its place.
constexpr Oid INT8_OID = 20;
constexpr Oid FLOAT8_OID = 701;

// Statements prepared on the server by name, beyond which a statement is sent whole each time
// (texts that hold a list of ids are each new).
constexpr std::size_t MOST_PREPARED = 512;
// Statement texts remembered as run once, until a second run prepares them (then forgotten all
// at once when this many are kept: texts built for one use never fill the memory).
constexpr std::size_t MOST_SEEN = 4096;
// Statements sent to the server before their answers are read.
constexpr std::size_t MOST_IN_FLIGHT = 256;

int sqlite_code_of(const char *sqlstate)
{
    if (!sqlstate)
        return SQLITE_IOERR_CODE; // no answer from the server at all
    const std::string_view state(sqlstate);
    if (state.starts_with("23"))
        return SQLITE_CONSTRAINT_CODE;
    if (state == "25006" || state == "42501")
        return SQLITE_READONLY_CODE;
    if (state == "55P03" || state == "40P01" || state == "40001")
        return SQLITE_BUSY_CODE;
    if (state.starts_with("08"))
        return SQLITE_IOERR_CODE;
    if (state.starts_with("53"))
        return SQLITE_FULL_CODE;
    return SQLITE_ERROR_CODE;
}

std::string trimmed(const char *text)
{
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A refused write in SQLite's words ("UNIQUE constraint failed: products.sku"), so that the
// messages that show it read the same on every engine; empty for other failures.
std::string constraint_text(PGresult *result, std::string_view state)
{
    const LibpqLibrary &pq = libpq();
    const char *table = pq.resultErrorField(result, PG_DIAG_TABLE_NAME);
    if (!table)
        return {};
    if (state == "23502") {
        const char *column = pq.resultErrorField(result, PG_DIAG_COLUMN_NAME);
        return column ? std::string("NOT NULL constraint failed: ") + table + "." + column
                      : std::string();
    }
    if (state != "23505")
        return {};
    // The detail names the key's columns: "Key (a, b)=(1, 2) already exists."
    const char *detail = pq.resultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    const std::string_view text = detail ? detail : "";
    const std::size_t open = text.find("Key (");
    const std::size_t close = text.find(")=(");
    if (open != 0 || close == std::string_view::npos)
        return {};
    std::string out = "UNIQUE constraint failed: ";
    std::string_view columns = text.substr(5, close - 5);
    for (bool first = true; !columns.empty(); first = false) {
        const std::size_t comma = columns.find(", ");
        out +=
            (first ? "" : ", ") + std::string(table) + "." + std::string(columns.substr(0, comma));
        columns = comma == std::string_view::npos ? std::string_view() : columns.substr(comma + 2);
    }
    return out;
}

// The failure of a result (freed here), or of the connection when there is no result.
DbError result_error(PGconn *conn, PGresult *result)
{
    const LibpqLibrary &pq = libpq();
    if (!result)
        return DbError(trimmed(pq.errorMessage(conn)), SQLITE_IOERR_CODE, SQLITE_IOERR_CODE);
    const char *state = pq.resultErrorField(result, PG_DIAG_SQLSTATE);
    const char *primary = pq.resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string message = constraint_text(result, state ? state : "");
    if (message.empty())
        message = primary ? primary : trimmed(pq.resultErrorMessage(result));
    if (message.empty())
        message = trimmed(pq.errorMessage(conn));
    const int code = sqlite_code_of(state);
    pq.clear(result);
    return DbError(message, code, code);
}

[[noreturn]] void throw_result_error(PGconn *conn, PGresult *result)
{
    throw result_error(conn, result);
}

// A result that succeeded, or the failure it reports.
PGresult *checked(PGconn *conn, PGresult *result)
{
    const ExecStatusType status = result ? libpq().resultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw_result_error(conn, result);
    return result;
}

struct Result {
    PGresult *r = nullptr;
    ~Result()
    {
        if (r)
            libpq().clear(r);
    }
};

int changes_of(PGresult *result)
{
    const char *count = libpq().cmdTuples(result);
    return count && *count ? std::atoi(count) : 0;
}

// A value as SQLite reads a text or a real where a number is asked for: its leading number, a
// real truncated, 0 when there is none. PostgreSQL writes a boolean as t or f.
double parse_real(const char *text, std::size_t size)
{
    if (size == 1 && (*text == 't' || *text == 'f'))
        return *text == 't' ? 1.0 : 0.0;
    double value = 0;
    const auto [end, error] = std::from_chars(text, text + size, value);
    return error == std::errc() ? value : 0.0;
}

int64_t parse_int(const char *text, std::size_t size)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text, text + size, value);
    if (error == std::errc() && end == text + size)
        return value;
    const double real = parse_real(text, size);
    if (std::isnan(real))
        return 0;
    if (real >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (real <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(real);
}

void ignore_notice(void *, const char *) {}

class PostgresStatement final : public StatementImpl
{
public:
    PostgresStatement(PostgresEngine &engine, const std::string &sql) : engine_(engine)
    {
        int count = 0;
        text_ = postgres_parameters(sql, &count);
        values_.resize(std::size_t(count));
        types_.assign(std::size_t(count), 0);
    }
    ~PostgresStatement() override { clear(); }

    void bind_int64(int i, int64_t value) override { set(i, std::to_string(value), INT8_OID); }
    void bind_double(int i, double value) override
    {
        // SQLite keeps a NaN as null.
        if (std::isnan(value))
            return bind_null(i);
        if (std::isinf(value))
            return set(i, value > 0 ? "Infinity" : "-Infinity", FLOAT8_OID);
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        set(i, std::string(buffer, end), FLOAT8_OID);
    }
    void bind_text(int i, std::string_view text) override { set(i, std::string(text), 0); }
    void bind_null(int i) override
    {
        slot(i).reset();
        types_[std::size_t(i - 1)] = 0;
    }

    bool send() override
    {
        clear();
        engine_.send_prepared(prepared_key(), text_, int(values_.size()), types_.data(),
                              value_pointers().data());
        ++runs_;
        return true;
    }

    bool step() override
    {
        if (streamed_)
            return has_row = next_streamed();
        if (!result_)
            run();
        has_row = ++row_ < rows_;
        return has_row;
    }
    void read_in_batches() override { streamed_ = true; }
    int changes() const override { return changes_; }
    void reset() override
    {
        clear();
        has_row = false;
    }
    void clear_bindings() override
    {
        for (auto &v : values_)
            v.reset();
        types_.assign(types_.size(), 0);
    }

    int column_count() const override { return result_ ? libpq().nfields(result_) : 0; }
    bool is_null(int column) const override
    {
        return libpq().getisnull(result_, row_, column) != 0;
    }
    int64_t int64(int column) const override
    {
        const auto b = bytes(column);
        return b ? parse_int(b->data(), b->size()) : 0;
    }
    double real(int column) const override
    {
        const auto b = bytes(column);
        return b ? parse_real(b->data(), b->size()) : 0.0;
    }
    std::optional<std::string_view> bytes(int column) const override
    {
        const LibpqLibrary &pq = libpq();
        if (pq.getisnull(result_, row_, column))
            return std::nullopt;
        return std::string_view(pq.getvalue(result_, row_, column),
                                std::size_t(pq.getlength(result_, row_, column)));
    }

private:
    std::optional<std::string> &slot(int i)
    {
        if (i < 1 || i > int(values_.size()))
            throw DbError("column index out of range", 25, 25); // SQLITE_RANGE
        return values_[std::size_t(i - 1)];
    }
    void set(int i, std::string value, Oid type)
    {
        slot(i) = std::move(value);
        types_[std::size_t(i - 1)] = type;
    }

    std::vector<const char *> value_pointers() const
    {
        std::vector<const char *> values(values_.size());
        for (std::size_t i = 0; i < values_.size(); ++i)
            values[i] = values_[i] ? values_[i]->c_str() : nullptr;
        return values;
    }

    // Frees the connection for this statement and gives the name it was prepared under on the
    // server, or empty to send its text. A statement run again (by this object or another of the
    // same text and parameter types) is worth preparing on the server once for all.
    std::string ready_to_send()
    {
        engine_.claim_connection();
        engine_.finish_pipeline();
        const std::string key = prepared_key();
        std::string name = engine_.prepared_name(key);
        if (name.empty() && (runs_ > 0 || engine_.seen_before(key)))
            name = engine_.remember_prepared(key, text_, int(values_.size()), types_.data());
        return name;
    }

    void run()
    {
        const LibpqLibrary &pq = libpq();
        const std::string name = ready_to_send();
        const std::vector<const char *> values = value_pointers();
        const int count = int(values.size());
        PGconn *conn = engine_.connection();
        PGresult *result = name.empty() ? pq.execParams(conn, text_.c_str(), count, types_.data(),
                                                        values.data(), nullptr, nullptr, 0)
                                        : pq.execPrepared(conn, name.c_str(), count, values.data(),
                                                          nullptr, nullptr, 0);
        result_ = checked(conn, result);
        ++runs_;
        row_ = -1;
        rows_ = pq.ntuples(result_);
        changes_ = changes_of(result_);
    }

    // A read in batches: the server sends the rows as usual and they are taken one at a time as
    // they arrive (libpq's single-row mode), so a year of rows is never held at once. Until the
    // last has arrived the connection is this read's; a statement run meanwhile has the rest
    // read first and kept (drain), and the read goes on from those.
    bool next_streamed()
    {
        const LibpqLibrary &pq = libpq();
        drop_rows();
        if (!started_)
            start_stream();
        if (!arrived_.empty()) {
            result_ = arrived_.front();
            arrived_.pop_front();
        } else if (streaming_) {
            result_ = next_arrival();
        }
        if (!result_) {
            if (stream_error_)
                throw *std::exchange(stream_error_, std::nullopt);
            return false;
        }
        rows_ = pq.ntuples(result_);
        row_ = 0;
        return rows_ > 0;
    }
    void start_stream()
    {
        const LibpqLibrary &pq = libpq();
        const std::string name = ready_to_send();
        const std::vector<const char *> values = value_pointers();
        const int count = int(values.size());
        PGconn *conn = engine_.connection();
        const int sent = name.empty() ? pq.sendQueryParams(conn, text_.c_str(), count,
                                                           types_.data(), values.data(), nullptr,
                                                           nullptr, 0)
                                      : pq.sendQueryPrepared(conn, name.c_str(), count,
                                                             values.data(), nullptr, nullptr, 0);
        if (sent != 1)
            throw result_error(conn, nullptr);
        pq.setSingleRowMode(conn);
        started_ = true;
        streaming_ = true;
        ++runs_;
        changes_ = 0;
        engine_.lend_connection([this] { drain(); });
    }
    // The next row's result from the server, or null at the end (a failure is kept for the
    // reader). The connection is free again once the end has arrived.
    PGresult *next_arrival()
    {
        const LibpqLibrary &pq = libpq();
        PGconn *conn = engine_.connection();
        for (;;) {
            PGresult *result = pq.getResult(conn);
            if (!result) {
                end_stream();
                return nullptr;
            }
            const ExecStatusType status = pq.resultStatus(result);
            if (status == PGRES_SINGLE_TUPLE)
                return result;
            if (status == PGRES_TUPLES_OK) {
                pq.clear(result); // the end: no rows of its own
                continue;
            }
            if (!stream_error_)
                stream_error_ = result_error(conn, result);
            else
                pq.clear(result);
        }
    }
    void end_stream()
    {
        if (!streaming_)
            return;
        streaming_ = false;
        engine_.lend_connection(nullptr);
    }
    // The rows still to come, read now and kept, so that the connection is free.
    void drain()
    {
        while (streaming_)
            if (PGresult *result = next_arrival())
                arrived_.push_back(result);
    }

    // The text with the types its parameters are sent as: a statement prepared on the server
    // keeps the types it was prepared with.
    std::string prepared_key() const
    {
        std::string key = text_;
        key += '\0';
        key.append(reinterpret_cast<const char *>(types_.data()), types_.size() * sizeof(Oid));
        return key;
    }

    // Lets the rows in hand go.
    void drop_rows()
    {
        if (result_)
            libpq().clear(result_);
        result_ = nullptr;
        row_ = -1;
        rows_ = 0;
    }

    void clear()
    {
        const LibpqLibrary &pq = libpq();
        drop_rows();
        // A read left part-way: the rest of its rows still arrive, and are let go.
        while (streaming_)
            if (PGresult *result = next_arrival())
                pq.clear(result);
        for (PGresult *result : arrived_)
            pq.clear(result);
        arrived_.clear();
        started_ = false;
        stream_error_.reset();
    }

    PostgresEngine &engine_;
    std::string text_;
    std::vector<std::optional<std::string>> values_;
    std::vector<Oid> types_;
    PGresult *result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
    int changes_ = 0;
    int runs_ = 0;
    // A read in batches (next_streamed): whether it was sent, whether rows are still to arrive,
    // the rows read ahead for another statement, and a failure that came with them.
    bool streamed_ = false;
    bool started_ = false;
    bool streaming_ = false;
    std::deque<PGresult *> arrived_;
    std::optional<DbError> stream_error_;
};

} // namespace

std::string postgres_parameters(const std::string &sql, int *count)
{
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    int highest = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted text or name, its doubled quotes included.
            const std::size_t end = sql.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? sql.size() : end + 1;
            out.append(sql, i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string::npos ? sql.size() : end;
            out.append(sql, i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::size_t digits = i + 1;
        while (digits < sql.size() && sql[digits] >= '0' && sql[digits] <= '9')
            ++digits;
        const int number =
            digits > i + 1 ? std::atoi(sql.substr(i + 1, digits - i - 1).c_str()) : highest + 1;
        next = number;
        highest = std::max(highest, next);
        out += '$';
        out += std::to_string(number);
        i = digits - 1;
    }
    *count = highest;
    return out;
}

std::string postgres_conninfo(const QString &value)
{
    const std::string text = value.trimmed().toStdString();
    const bool whole = text.find('=') != std::string::npos || text.starts_with("postgres://") ||
                       text.starts_with("postgresql://");
    const std::string conninfo = whole ? text : "service=" + text;
    const LibpqLibrary &pq = libpq();
    char *error = nullptr;
    PQconninfoOption *options = pq.conninfoParse(conninfo.c_str(), &error);
    if (!options) {
        const std::string reason = trimmed(error);
        pq.freemem(error);
        throw DbError("The shop's database setting cannot be read: " + reason, SQLITE_CANTOPEN_CODE,
                      SQLITE_CANTOPEN_CODE);
    }
    bool has_password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        has_password |= std::string_view(o->keyword) == "password" && o->val && *o->val;
    pq.conninfoFree(options);
    if (has_password)
        throw DbError("The shop's database setting holds a password. Keep it in PostgreSQL's "
                      "password file (~/.pgpass) or service file instead.",
                      SQLITE_CANTOPEN_CODE, SQLITE_CANTOPEN_CODE);
    return conninfo;
}

PostgresEngine::PostgresEngine(const std::string &conninfo)
{
    const LibpqLibrary &pq = libpq();
    conn_ = pq.connectdb(conninfo.c_str());
    if (!conn_ || pq.status(conn_) != CONNECTION_OK) {
        const std::string reason = conn_ ? trimmed(pq.errorMessage(conn_)) : "out of memory";
        if (conn_)
            pq.finish(conn_);
        conn_ = nullptr;
        throw DbError("Could not connect to the shop's database server: " + reason,
                      SQLITE_CANTOPEN_CODE, SQLITE_CANTOPEN_CODE);
    }
    Result check{checked(conn_, pq.exec(conn_, "SELECT current_setting('server_encoding'), "
                                               "datcollate, datctype, current_database() "
                                               "FROM pg_database "
                                               "WHERE datname = current_database()"))};
    const auto is_c = [&](int column) {
        const std::string_view v = pq.getvalue(check.r, 0, column);
        return v == "C" || v == "POSIX";
    };
    if (pq.ntuples(check.r) != 1 || std::string_view(pq.getvalue(check.r, 0, 0)) != "UTF8" ||
        !is_c(1) || !is_c(2)) {
        const std::string name = pq.ntuples(check.r) ? pq.getvalue(check.r, 0, 3) : "";
        pq.finish(conn_);
        conn_ = nullptr;
        throw DbError("The database \"" + name +
                          "\" must sort texts bytewise: create it with ENCODING 'UTF8' "
                          "LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0.",
                      SQLITE_CANTOPEN_CODE, SQLITE_CANTOPEN_CODE);
    }
    set_up_session();
}

PostgresEngine::~PostgresEngine()
{
    if (conn_)
        libpq().finish(conn_);
}

void PostgresEngine::ensure_connected()
{
    const LibpqLibrary &pq = libpq();
    if (pq.status(conn_) == CONNECTION_OK)
        return;
    // The server went away (restarted, the network dropped): a transaction in flight is lost
    // with it and was reported as failed; the next unit of work tries the server again.
    pq.reset(conn_);
    prepared_.clear();
    write_locked_ = false;
    if (pq.status(conn_) != CONNECTION_OK)
        throw DbError("Could not connect to the shop's database server: " +
                          trimmed(pq.errorMessage(conn_)),
                      SQLITE_IOERR_CODE, SQLITE_IOERR_CODE);
    set_up_session();
}

void PostgresEngine::set_up_session()
{
    libpq().setNoticeProcessor(conn_, ignore_notice, nullptr);
    // A report's query runs for a second at most: compiling it to machine code first (JIT)
    // costs more than it saves, in every server process that takes part. Its sorts and groups
    // of a year's rows stay in memory rather than spilling to temporary files. A shop's tables
    // are read from memory, where a look-up by index costs about as much as a row read in
    // sequence: with the planner's default (made for spinning disks) it would rather read all of
    // a year's lines than look up the few a report needs. A statement prepared once is planned
    // for each run's values: a plan made for a day's range must not serve a year's.
    // A join looks its rows up through an index, or merges two indexes read in order, rather
    // than hashing one side: with a month's sales hashed, the planner would read every line of
    // the year (3 to 4 times the work of looking up the month's lines), and a year's lines merge
    // with their sales in half the time they take to hash. A query is not shared out among
    // helper processes: each is started for that one query and touches the shop's pages anew,
    // which doubled the work of a month's report, and one till's report would take the
    // processors the other tills sell on.
    exec("SET client_encoding = 'UTF8'; SET client_min_messages = warning; "
         "SET extra_float_digits = 1; SET jit = off; SET work_mem = '64MB'; "
         "SET random_page_cost = 1.1; SET plan_cache_mode = force_custom_plan; "
         "SET enable_hashjoin = off; SET max_parallel_workers_per_gather = 0; "
         "SET lock_timeout = " +
         std::to_string(DB_BUSY_TIMEOUT_MS) + "; " + listen_to_shared_changes_sql());
}

std::vector<std::string> PostgresEngine::take_notifications()
{
    const LibpqLibrary &pq = libpq();
    std::vector<std::string> out;
    // A read still arriving keeps the connection (the messages wait for the next look).
    if (drain_ || pipeline_ || pq.status(conn_) != CONNECTION_OK || !pq.consumeInput(conn_))
        return out;
    while (PGnotify *note = pq.notifies(conn_)) {
        out.emplace_back(note->extra ? note->extra : "");
        pq.freemem(note);
    }
    return out;
}

void PostgresEngine::copy_in(const std::string &sql,
                             const std::function<bool(std::string &)> &next)
{
    claim_connection();
    finish_pipeline();
    const LibpqLibrary &pq = libpq();
    PGresult *start = pq.exec(conn_, sql.c_str());
    if (!start || pq.resultStatus(start) != PGRES_COPY_IN)
        throw_result_error(conn_, start);
    pq.clear(start);
    const auto lost = [&] {
        throw DbError(trimmed(pq.errorMessage(conn_)), SQLITE_IOERR_CODE, SQLITE_IOERR_CODE);
    };
    // The statement's own result, then the end of its results.
    const auto finish = [&] {
        PGresult *end = pq.getResult(conn_);
        while (PGresult *more = pq.getResult(conn_))
            pq.clear(more);
        Result done{checked(conn_, end)};
    };
    std::string buffer;
    try {
        for (bool more = true; more;) {
            buffer.clear();
            more = next(buffer);
            if (!buffer.empty() && pq.putCopyData(conn_, buffer.data(), int(buffer.size())) != 1)
                lost();
        }
    } catch (...) {
        // Ended as failed: the server drops what it was given and the transaction has failed.
        if (pq.putCopyEnd(conn_, "abandoned") == 1) {
            while (PGresult *more = pq.getResult(conn_))
                pq.clear(more);
        }
        throw;
    }
    if (pq.putCopyEnd(conn_, nullptr) != 1)
        lost();
    finish();
}

void append_copy_text(std::string &row, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '\\':
            row += "\\\\";
            break;
        case '\t':
            row += "\\t";
            break;
        case '\n':
            row += "\\n";
            break;
        case '\r':
            row += "\\r";
            break;
        default:
            row += c;
        }
    }
}

void append_copy_real(std::string &row, double value)
{
    if (std::isnan(value)) {
        row += "\\N";
        return;
    }
    if (std::isinf(value)) {
        row += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    row.append(buffer, end);
}

std::unique_ptr<StatementImpl> PostgresEngine::prepare(const std::string &sql)
{
    return std::make_unique<PostgresStatement>(*this, sql);
}

int PostgresEngine::exec(const std::string &sql)
{
    claim_connection();
    finish_pipeline();
    Result result{checked(conn_, libpq().exec(conn_, sql.c_str()))};
    return changes_of(result.r);
}

void PostgresEngine::begin(bool write_lock)
{
    sent_.clear(); // a transaction's answers never count in another's
    ensure_connected();
    write_locked_ = false;
    exec("BEGIN");
    if (!write_lock)
        return;
    try {
        lock_writes();
    } catch (const DbError &) {
        // No session owns the transaction yet: it ends here, and the wait's failure is
        // reported.
        libpq().clear(libpq().exec(conn_, "ROLLBACK"));
        throw;
    }
}

void PostgresEngine::lock_writes()
{
    if (write_locked_ || !in_transaction())
        return;
    // One lock per shop: a server may hold several, each in a schema of its own.
    exec("SELECT pg_advisory_xact_lock(" + std::to_string(WRITE_LOCK_KEY) +
         ", hashtext(current_schema()))");
    write_locked_ = true;
}

void PostgresEngine::begin_read()
{
    sent_.clear(); // a transaction's answers never count in another's
    ensure_connected();
    write_locked_ = false;
    exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
}

void PostgresEngine::commit()
{
    // A write sent earlier that failed fails the commit; the session then rolls back.
    finish_pipeline();
    sent_.clear(); // a transaction's answers never count in another's
    write_locked_ = false;
    Result result{checked(conn_, libpq().exec(conn_, "COMMIT"))};
    // A transaction that a failed statement aborted answers COMMIT with ROLLBACK.
    if (std::string_view(libpq().cmdStatus(result.r)) != "COMMIT")
        throw DbError("The transaction was rolled back: a statement in it had failed.",
                      SQLITE_ERROR_CODE, SQLITE_ERROR_CODE);
}

void PostgresEngine::rollback()
{
    forget_sent();
    write_locked_ = false;
    exec("ROLLBACK");
}

bool PostgresEngine::in_transaction()
{
    const PGTransactionStatusType status = libpq().transactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PostgresEngine::send_prepared(const std::string &key, const std::string &text, int count,
                                   const unsigned *types, const char *const *values)
{
    const LibpqLibrary &pq = libpq();
    const auto lost = [&] {
        throw DbError(trimmed(pq.errorMessage(conn_)), SQLITE_IOERR_CODE, SQLITE_IOERR_CODE);
    };
    claim_connection();
    if (!pipeline_) {
        if (pq.enterPipelineMode(conn_) != 1)
            lost();
        pipeline_ = true;
    }
    std::string name = prepared_name(key);
    if (name.empty() && prepared_.size() < MOST_PREPARED) {
        name = next_statement_name();
        if (pq.sendPrepare(conn_, name.c_str(), text.c_str(), count, types) != 1)
            lost();
        prepared_.emplace(key, name);
        in_flight_.push_back({name, false});
    }
    const int sent =
        name.empty()
            ? pq.sendQueryParams(conn_, text.c_str(), count, types, values, nullptr, nullptr, 0)
            : pq.sendQueryPrepared(conn_, name.c_str(), count, values, nullptr, nullptr, 0);
    if (sent != 1)
        lost();
    in_flight_.push_back({{}, true});
    // The answers are read now and then, so that neither side ever waits on a full socket.
    if (in_flight_.size() >= MOST_IN_FLIGHT)
        finish_pipeline(false);
}

void PostgresEngine::finish_pipeline(bool report)
{
    if (pipeline_) {
        const LibpqLibrary &pq = libpq();
        const auto note = [&](DbError error) {
            if (!pipeline_error_)
                pipeline_error_ = std::move(error);
        };
        bool connected = pq.pipelineSync(conn_) == 1;
        for (const InFlight &sent : in_flight_) {
            PGresult *result = connected ? pq.getResult(conn_) : nullptr;
            if (!result) {
                connected = false;
                note(result_error(conn_, nullptr));
                if (sent.query)
                    sent_.push_back(0);
                continue;
            }
            const ExecStatusType status = pq.resultStatus(result);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (sent.query)
                    sent_.push_back(changes_of(result));
                pq.clear(result);
            } else {
                // A statement prepared in a pipeline that failed is not prepared.
                if (!sent.prepared.empty())
                    std::erase_if(prepared_,
                                  [&](const auto &kept) { return kept.second == sent.prepared; });
                if (sent.query)
                    sent_.push_back(0);
                if (status == PGRES_PIPELINE_ABORTED)
                    pq.clear(result);
                else
                    note(result_error(conn_, result));
            }
            // Each statement's answers end with a null.
            while (PGresult *more = pq.getResult(conn_))
                pq.clear(more);
        }
        if (connected) {
            if (PGresult *sync = pq.getResult(conn_))
                pq.clear(sync);
            pq.exitPipelineMode(conn_);
        }
        in_flight_.clear();
        pipeline_ = false;
    }
    if (report && pipeline_error_) {
        DbError error = std::move(*pipeline_error_);
        pipeline_error_.reset();
        throw error;
    }
}

void PostgresEngine::forget_sent()
{
    finish_pipeline(false);
    pipeline_error_.reset();
    sent_.clear();
}

std::vector<int> PostgresEngine::sent_changes()
{
    finish_pipeline();
    return std::exchange(sent_, {});
}

void PostgresEngine::lend_connection(std::function<void()> drain)
{
    drain_ = std::move(drain);
}

void PostgresEngine::claim_connection()
{
    // The read that holds it takes the rest of its rows first.
    if (const std::function<void()> drain = std::exchange(drain_, nullptr))
        drain();
}

std::string PostgresEngine::next_statement_name() const
{
    // Built in steps: g++ 12 warns wrongly on "s" + to_string() and on assigning "s".
    std::string name(1, 's');
    name += std::to_string(prepared_.size() + 1);
    return name;
}

const std::string &PostgresEngine::prepared_name(const std::string &key) const
{
    static const std::string none;
    const auto it = prepared_.find(key);
    return it == prepared_.end() ? none : it->second;
}

bool PostgresEngine::seen_before(const std::string &key)
{
    if (seen_.size() >= MOST_SEEN)
        seen_.clear();
    return !seen_.insert(key).second;
}

std::string PostgresEngine::remember_prepared(const std::string &key, const std::string &text,
                                              int count, const unsigned *types)
{
    if (prepared_.size() >= MOST_PREPARED)
        return {};
    claim_connection();
    const std::string name = next_statement_name();
    Result result{checked(conn_, libpq().prepare(conn_, name.c_str(), text.c_str(), count, types))};
    prepared_.emplace(key, name);
    return name;
}
