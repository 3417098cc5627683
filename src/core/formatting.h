#pragma once

#include <QString>

#include <optional>

// Money: the configured currency symbol, then the amount with comma thousands separators and
// two decimals (C-library rounding of the exact double), whatever the system locale.
// Text is parsed as a decimal number; null or non-numeric input shows as 0.00.
QString fmt_money(double value);
QString fmt_money(long long value);
QString fmt_money(int value);
QString fmt_money(const QString &text);
QString fmt_money(const std::optional<double> &value);
QString fmt_money(std::nullopt_t);

// The amount part of fmt_money without a symbol ("2,345.50", "-0.00").
QString fmt_amount(double value);

// The amount exactly as fmt_amount shows it (rounded to two decimals the same way), for sums
// that must add up what the person handling the cash was shown.
double shown_amount(double value);

// Quantities and percentages: at most six significant digits, no trailing zeros, exponent form
// below 1e-4 and from 1e6 ("1e+06").
QString fmt_general(double value);

// Parses a decimal number the way typed amounts are read: surrounding blanks allowed, a full
// stop as decimal point, an optional exponent. Anything else, or a non-finite value, is nullopt.
std::optional<double> parse_decimal(const QString &text);

// The current UTC time as stored in DATETIME columns: "YYYY-MM-DD HH:MM:SS.ffffff".
QString utc_now_text();

// The local date and time as 14 digits (YYYYMMDDHHMMSS), used in document numbers.
QString local_stamp14();
