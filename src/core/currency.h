#pragma once

#include <QList>
#include <QString>

struct CurrencyEntry {
    QString country;
    QString code;
    QString symbol; // used exactly as listed, a trailing blank included
};

// "Rs. ": the symbol of the Pakistan entry, used while no currency has been saved.
inline const QString DEFAULT_CURRENCY_SYMBOL = QStringLiteral("Rs. ");

// The 131 currency entries offered by Store Setup, sorted by country.
const QList<CurrencyEntry> &CURRENCIES();

// The configured symbol from the store profile; the default when the row, the value or the
// database itself is missing or unreadable. Read once and kept: every amount on every screen
// goes through it, so it must not cost a query.
QString get_currency_symbol();

// Drops the kept symbol, so the next get_currency_symbol() reads the store profile again.
// Called whenever the store settings are written or the database is replaced.
void forget_currency_symbol();
