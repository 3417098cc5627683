#pragma once

#include <QString>

// fmt_amount and fmt_general written as plain ASCII characters into a buffer of their own,
// without building a QString: for lists of many rows, which append them to a text directly.
struct NumberChars {
    char chars[448]; // the widest amount: 309 digits, their commas, sign and decimals
    int size = 0;
    QLatin1StringView view() const { return QLatin1StringView(chars, size); }
};

// The text of fmt_amount ("2,345.50", "-0.00").
NumberChars amount_chars(double value);
// The text of fmt_general ("1.5", "1e+06").
NumberChars general_chars(double value);
