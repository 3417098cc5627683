/*
 * Turns amounts and quantities into text and typed text back into numbers, independently of the
 * system locale, and produces the time stamps. The character-buffer functions do the number
 * formatting, and the QString functions wrap them. The fmt_money overloads add the currency symbol
 * and lead to the same amount text, with 0.00 in place of a missing value. shown_amount repeats
 * the two-decimal rounding and reads the result back, so sums match what was displayed.
 */
#include "core/formatting.h"

#include "core/currency.h"
#include "core/number_chars.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

using namespace Qt::StringLiterals;

NumberChars amount_chars(double value)
{
    // to_chars ignores the process locale (which Qt sets from the environment) and rounds the
    // exact value of the double like printf's "%.2f".
    char plain[400];
    // The result's error code needs no check: the longest double has 309 integer digits, which
    // with sign, point and two decimals makes 313 characters.
    const auto res = std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed, 2);
    const std::string_view printed(plain, static_cast<std::size_t>(res.ptr - plain));
    NumberChars out;
    char *o = out.chars;
    const std::size_t dot = printed.find('.');
    if (dot == std::string_view::npos) { // inf or nan
        o = std::copy(printed.begin(), printed.end(), o);
        out.size = static_cast<int>(o - out.chars);
        return out;
    }
    // Group the integer digits in threes; the sign and the decimals stay as printed.
    const std::size_t start = printed.front() == '-' ? 1 : 0;
    if (start)
        *o++ = '-';
    const std::size_t digits = dot - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in where the digits left are a multiple of three. For 12345.5, printed as
        // 12345.50, there are 5 digits and the comma falls at i = 2, giving 12,345.50. The test i
        // > 0 keeps 123.00 from starting with a comma.
        if (i > 0 && (digits - i) % 3 == 0)
            *o++ = ',';
        *o++ = printed[start + i];
    }
    o = std::copy(printed.begin() + static_cast<std::ptrdiff_t>(dot), printed.end(), o);
    out.size = static_cast<int>(o - out.chars);
    return out;
}

NumberChars general_chars(double value)
{
    NumberChars out;
    const auto res = std::to_chars(out.chars, out.chars + sizeof out.chars, value,
                                   std::chars_format::general, 6);
    out.size = static_cast<int>(res.ptr - out.chars);
    return out;
}

// The view points into a temporary, which lives until the QString has copied it.
QString fmt_amount(double value) { return QString(amount_chars(value).view()); }

double shown_amount(double value)
{
    if (!std::isfinite(value))
        return value;
    char plain[400];
    // Printed without commas, because from_chars would stop at the first one. 2.675 is stored
    // slightly below its written value, so it comes back as 2.67.
    const auto res = std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed, 2);
    double out = 0.0;
    std::from_chars(plain, res.ptr, out);
    return out == 0.0 ? 0.0 : out; // no "-0.00" refund
}

QString fmt_money(double value) { return get_currency_symbol() + fmt_amount(value); }
QString fmt_money(long long value) { return fmt_money(static_cast<double>(value)); }
QString fmt_money(int value) { return fmt_money(static_cast<double>(value)); }

QString fmt_money(const QString &text)
{
    const auto v = parse_decimal(text);
    return get_currency_symbol() + (v ? fmt_amount(*v) : u"0.00"_s);
}

QString fmt_money(const std::optional<double> &value)
{
    return value ? fmt_money(*value) : fmt_money(std::nullopt);
}

// The empty optional above relies on this overload: without it, nullopt would convert back to an
// optional and the call would recurse.
QString fmt_money(std::nullopt_t) { return get_currency_symbol() + u"0.00"_s; }

QString fmt_general(double value) { return QString(general_chars(value).view()); }

std::optional<double> parse_decimal(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits, one sign, a full stop and an exponent: no locale, no hex, no "inf".
    for (QChar ch : t) {
        // isDigit also accepts digits of other scripts, hence the ASCII limit.
        if (!(ch.isDigit() && ch.unicode() < 128) && ch != u'.' && ch != u'-' && ch != u'+' &&
            ch != u'e' && ch != u'E')
            return std::nullopt;
    }
    QByteArray latin = t.toLatin1();
    if (latin.startsWith('+')) {
        latin.remove(0, 1); // from_chars takes no plus sign
        if (latin.startsWith('+') || latin.startsWith('-'))
            return std::nullopt;
    }
    double v = 0;
    const char *first = latin.constData();
    const char *last = first + latin.size();
    const auto res = std::from_chars(first, last, v);
    // Requiring the whole text to be read refuses 1.2.3, where parsing stops at the second point;
    // 1e999 fails as out of range.
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString utc_now_text()
{
    using namespace std::chrono;
    // Seconds and microseconds both come from this one reading, so they belong to the same
    // instant.
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(micros));
    return QString::fromLatin1(buf);
}

QString local_stamp14()
{
    // Two calls within one second give the same digits, so the stamp alone does not make a number
    // unique.
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
}
