/*
 * Makes Qt values readable in GoogleTest's failure messages. GoogleTest finds a PrintTo overload
 * through the argument's namespace, which is why these stand in the global one, beside the Qt
 * types. Text and bytes meet in print_quoted, which escapes what would not show.
 */
#include "support/printers.h"

#include <cstdio>

namespace
{

// `high_bytes_escaped`: bytes from 0x80 up as \xHH too (bytes that need not be UTF-8).
void print_quoted(const QByteArray &utf8, std::ostream *os, bool high_bytes_escaped = false)
{
    *os << '"';
    for (const char ch : utf8) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass for a control
        // character below 0x20.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            *os << '\\' << ch;
        } else if (ch == '\n') {
            *os << "\\n";
        } else if (ch == '\t') {
            *os << "\\t";
        } else if (byte < 0x20 || byte == 0x7f || (high_bytes_escaped && byte >= 0x80)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            *os << escaped;
        } else {
            *os << ch; // UTF-8 passes through whole, so "Zoë" reads as "Zoë"
        }
    }
    *os << '"';
}

} // namespace

void PrintTo(const QString &text, std::ostream *os)
{
    print_quoted(text.toUtf8(), os);
}

void PrintTo(QStringView text, std::ostream *os)
{
    print_quoted(text.toUtf8(), os);
}

// 'A' prints as 'A' (U+41). The stream is put back to decimal and lower case because later output
// shares it.
void PrintTo(QChar c, std::ostream *os)
{
    *os << '\'' << QString(c).toStdString() << "' (U+" << std::hex << std::uppercase
        << static_cast<unsigned>(c.unicode()) << std::dec << std::nouppercase << ')';
}

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    print_quoted(bytes, os, true);
    *os << " (" << bytes.size() << " bytes)";
}

void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : "(invalid date)");
}

// Milliseconds are included so that two times differing only there don't print alike.
void PrintTo(const QTime &time, std::ostream *os)
{
    *os << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : "(invalid time)");
}

void PrintTo(const QDateTime &date_time, std::ostream *os)
{
    *os << (date_time.isValid() ? date_time.toString(Qt::ISODateWithMs).toStdString()
                                : "(invalid date-time)");
}

void PrintTo(const QVariant &value, std::ostream *os)
{
    // An invalid variant has no type name to print, so it is dealt with first.
    if (!value.isValid()) {
        *os << "QVariant()";
        return;
    }
    *os << "QVariant(" << value.typeName() << ", ";
    // Null is tested before the conversion, as a null string would otherwise print as "", just
    // like an empty one.
    if (value.isNull())
        *os << "null";
    else if (value.canConvert<QString>())
        PrintTo(value.toString(), os);
    else
        *os << "?";
    *os << ')';
}
