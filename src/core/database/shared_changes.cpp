#include "core/database/shared_changes.h"

#include "core/currency.h"
#include "core/database/engine.h"
#include "core/database/postgres_engine.h"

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
    std::set<std::string> tables;
    for (std::string &table : server->take_notifications())
        tables.insert(std::move(table));
    for (const std::string &table : tables) {
        if (table == "store_settings")
            forget_currency_symbol();
        Q_EMIT changed(QString::fromStdString(table));
    }
}
