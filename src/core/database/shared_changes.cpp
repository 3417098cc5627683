/*
 * A timer polls the server engine for messages; poll() sorts them into table names and restore
 * notices, drops what is cached from those tables, then emits the signals. Nothing is looked for
 * until watch() has started the timer.
 */
#include "core/database/shared_changes.h"

#include "core/currency.h"
#include "core/database/engine.h"
#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/product_pictures.h"

#include <set>

using namespace Qt::StringLiterals;

namespace
{
// How often the server's messages are looked for: well within the second a till may take to
// show another till's change.
constexpr int POLL_MS = 500;
} // namespace

SharedChanges &SharedChanges::instance()
{
    static SharedChanges changes;
    return changes;
}

SharedChanges::SharedChanges()
{
    timer_.setInterval(POLL_MS);
    connect(&timer_, &QTimer::timeout, this, &SharedChanges::poll);
}

void SharedChanges::watch()
{
    if (database_server_setting().isEmpty())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void SharedChanges::poll()
{
    if (database_server_setting().isEmpty())
        return;
    auto *server = dynamic_cast<PostgresEngine *>(&db_engine());
    if (!server)
        return;
    // A set, so ten sales told between two looks emit changed("sales") once.
    std::set<std::string> tables;
    bool restored = false;
    const std::string_view restored_message = SHOP_RESTORED_MESSAGE;
    for (std::string &message : server->take_notifications()) {
        // What follows the prefix is the sender's mark; one equal to program_mark() is this
        // program's own restore and raises no signal.
        if (message.starts_with(restored_message))
            restored = restored || message.substr(restored_message.size()) != program_mark();
        else
            tables.insert(std::move(message));
    }
    for (const std::string &table : tables) {
        // Forgotten before the signal, so that a directly connected listener reads fresh values.
        if (table == "store_settings")
            forget_currency_symbol();
        if (table == "products")
            forget_missing_pictures();
        Q_EMIT changed(QString::fromStdString(table));
    }
    if (restored)
        Q_EMIT restored_elsewhere();
}
