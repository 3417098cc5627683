#pragma once

#include "core/number_chars.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

// One cell's text at a time in a reused buffer, so a list of 100,000 rows builds no string per
// cell: the view returned is valid until the next call.
class CellText
{
public:
    // UTF-8 from the database; plain ASCII, the usual case, is widened without a decoder.
    QStringView utf8(std::string_view bytes)
    {
        const std::size_t n = bytes.size();
        if (chars_.size() < n)
            chars_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80) {
                decoded_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(n));
                return decoded_;
            }
            chars_[i] = char16_t(c);
        }
        return QStringView(chars_.data(), static_cast<qsizetype>(n));
    }
    QStringView utf8(const std::optional<std::string_view> &bytes)
    {
        return bytes ? utf8(*bytes) : QStringView();
    }
    // A formatted number (plain ASCII).
    QStringView number(const NumberChars &number)
    {
        return utf8(std::string_view(number.chars, static_cast<std::size_t>(number.size)));
    }

private:
    std::vector<char16_t> chars_;
    QString decoded_;
};
