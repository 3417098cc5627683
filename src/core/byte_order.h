#pragma once

// Keys for sorting texts in memory in the order SQLite's BINARY collation gives UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Eight bytes of a text from `from` on, as one big-endian number (zero-padded past its end).
// Where two texts' numbers differ, they order the texts as the texts' bytes do, so a sort can
// decide most comparisons without reading the texts; equal numbers fall back to the texts.
inline uint64_t byte_order_head(std::string_view text, std::size_t from = 0)
{
    uint64_t head = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return head;
}
