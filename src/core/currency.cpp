#include "core/currency.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"

#include <exception>

QString get_currency_symbol()
{
    // Called for every amount shown, so one cached statement serves instead of a session.
    try {
        auto &st = cached_statement("SELECT currency_symbol FROM store_settings WHERE id = 1");
        std::optional<QString> symbol;
        if (st.executeStep())
            dbmap::read_value(st.getColumn(0), symbol);
        st.reset();
        if (symbol && !symbol->isEmpty())
            return *symbol;
    } catch (const std::exception &) {
        // No database, no table or a locked file: the default symbol serves.
    }
    return DEFAULT_CURRENCY_SYMBOL;
}
