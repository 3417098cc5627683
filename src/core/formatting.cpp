#include "core/formatting.h"

#include "core/currency.h"

#include <QDateTime>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

QString fmt_amount(double value)
{
    // to_chars ignores the process locale (which Qt sets from the environment) and rounds the
    // exact value of the double like printf's "%.2f".
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    const QString plain = QString::fromLatin1(buf, res.ptr - buf);
    // Group the integer digits in threes; the sign and the decimals stay as printed.
    qsizetype start = plain.startsWith(u'-') ? 1 : 0;
    qsizetype dot = plain.indexOf(u'.');
    if (dot < 0)
        return plain; // inf or nan
    QString out = plain.left(start);
    const QString digits = plain.mid(start, dot - start);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    out += plain.mid(dot);
    return out;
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

QString fmt_money(std::nullopt_t) { return get_currency_symbol() + u"0.00"_s; }

QString fmt_general(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<double> parse_decimal(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits, one sign, a full stop and an exponent: no locale, no hex, no "inf".
    for (QChar ch : t) {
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
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString utc_now_text()
{
    using namespace std::chrono;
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
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
}
