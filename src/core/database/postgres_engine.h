#pragma once

// PostgreSQL as the engine of the process connection: one database server that several tills
// share. The statements the program writes for SQLite run unchanged: ?N parameters become $N,
// values are sent and read as text and read back the way SQLite reads them, and failures carry
// SQLite's code of the same kind. Writes are serialised across tills as SQLite serialises
// writers to one file: a transaction that may write holds one advisory lock, waiting up to the
// busy timeout for another till to finish.

#include "core/database/engine.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct pg_conn;

class PostgresEngine final : public Engine
{
public:
    // Connects with a libpq connection string. The database must be UTF-8 with collation and
    // character type "C", so that texts compare and sort bytewise, as on SQLite. Throws DbError.
    explicit PostgresEngine(const std::string &conninfo);
    ~PostgresEngine() override;

    EngineKind kind() const override { return EngineKind::Postgres; }
    std::unique_ptr<StatementImpl> prepare(const std::string &sql) override;
    int exec(const std::string &sql) override;
    void begin(bool write_lock) override;
    void lock_writes() override;
    void begin_read() override;
    void commit() override;
    void rollback() override;
    bool in_transaction() override;

    // Loads rows with a COPY ... FROM STDIN statement (`sql`, text format): `next` appends the
    // next rows to the buffer, each a line of tab-separated values (copy_text_value), and
    // returns false once it has appended the last. An exception from `next` ends the copy
    // unfinished and is passed on. Throws DbError.
    void copy_in(const std::string &sql, const std::function<bool(std::string &)> &next);

    std::vector<int> sent_changes() override;
    void forget_sent() override;
    // Sends a statement (prepared on the server under `key` first, where it is not yet) without
    // waiting for its answer: statements sent one after another travel together (libpq's
    // pipeline mode). Throws DbError when the connection fails.
    void send_prepared(const std::string &key, const std::string &text, int count,
                       const unsigned *types, const char *const *values);
    // Reads the answers of the statements sent, keeping the rows each changed for
    // sent_changes(). The first failure among them is thrown here when `report` (then or at a
    // later call), and otherwise kept for a later call.
    void finish_pipeline(bool report = true);

    // The channels' messages the server sent since the last call (another till's commit of
    // products or settings, schema.h), without waiting for any.
    std::vector<std::string> take_notifications();

    pg_conn *connection() const { return conn_; }
    // A read whose rows are still arriving holds the connection: `drain` reads the rest of them
    // and keeps them, and is called before anything else is sent (null when the read ends).
    void lend_connection(std::function<void()> drain);
    // Frees the connection for a statement of its own: a read that holds it takes the rest of
    // its rows first.
    void claim_connection();
    // The name of a statement prepared on the server under this key (its text and parameter
    // types), or empty.
    const std::string &prepared_name(const std::string &key) const;
    // Whether a statement of this key ran before on this connection (noting that it has).
    bool seen_before(const std::string &key);
    // Prepares the text on the server under a new name for the key (at most a fixed number are
    // kept).
    std::string remember_prepared(const std::string &key, const std::string &text, int count,
                                  const unsigned *types);

private:
    void ensure_connected();
    // The name the next statement prepared on the server gets.
    std::string next_statement_name() const;
    void set_up_session();

    pg_conn *conn_ = nullptr;
    bool write_locked_ = false;
    std::function<void()> drain_;
    std::unordered_map<std::string, std::string> prepared_;
    std::unordered_set<std::string> seen_;
    // What was sent and not yet answered: a statement to prepare (its name) or one to run.
    struct InFlight {
        std::string prepared;
        bool query = false;
    };
    std::vector<InFlight> in_flight_;
    bool pipeline_ = false;
    std::optional<DbError> pipeline_error_;
};

// The statement with ?N and ? parameters written as $N (a bare ? takes the next number), the
// texts in quotes and comments left alone; `count` receives the highest parameter number.
std::string postgres_parameters(const std::string &sql, int *count);

// Appends a text to a row of COPY's text format, its backslashes, tabs, line ends and carriage
// returns escaped. A null is written as \N.
void append_copy_text(std::string &row, std::string_view text);
// Appends a real as a bound parameter sends it (NaN as null, as SQLite keeps it).
void append_copy_real(std::string &row, double value);

// The key of the advisory lock that serialises writers.
inline constexpr int WRITE_LOCK_KEY = 0x4c61726b; // "Lark"

// A libpq connection string from the installation's value: a string with "=" or a
// postgres:// URI as it stands, otherwise the name of a service in libpq's service file.
// Throws DbError when it names a password: passwords belong in libpq's password file.
std::string postgres_conninfo(const QString &value);
