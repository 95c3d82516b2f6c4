// The one decoder of a UTF-8 sequence that every check and conversion of
// UTF-8 text in the library uses: shortest form only, no surrogates, nothing
// past U+10FFFF, nothing cut at the end. Portable.
#pragma once

#include <cstddef>

namespace di::detail {

/// The length in bytes of the well-formed UTF-8 sequence at text (of which
/// size bytes may be read, size > 0), with its code point in point; 0 when
/// there is none there (point is then unchanged).
inline std::size_t DecodeUtf8(const unsigned char* text, std::size_t size,
                              char32_t& point) noexcept {
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length;
    char32_t value, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    point = value;
    return length;
}

} // namespace di::detail
