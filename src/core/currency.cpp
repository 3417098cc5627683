#include "core/currency.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"

#include <exception>
#include <optional>

namespace {
std::optional<QString> kept_symbol; // one thread: the UI thread reads and writes it

QString read_currency_symbol()
{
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
} // namespace

QString get_currency_symbol()
{
    if (!kept_symbol)
        kept_symbol = read_currency_symbol();
    return *kept_symbol;
}

void forget_currency_symbol()
{
    kept_symbol.reset();
}
