#include "core/currency.h"

#include "core/database/mapper.h"

#include <exception>

QString get_currency_symbol()
{
    try {
        auto s = get_session();
        const auto symbol =
            dbmap::scalar<QString>(s, "SELECT currency_symbol FROM store_settings WHERE id = 1");
        if (symbol && !symbol->isEmpty())
            return *symbol;
    } catch (const std::exception &) {
        // No database, no table or a locked file: the default symbol serves.
    }
    return DEFAULT_CURRENCY_SYMBOL;
}
