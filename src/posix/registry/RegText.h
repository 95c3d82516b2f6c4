// The registry's texts on POSIX systems: the library's texts are UTF-8, the
// store keeps key and value names folded for comparison and text values as
// UTF-16LE, as Windows keeps them. Bytes that are not UTF-8 survive the trip:
// each is kept as one unpaired UTF-16 unit 0xDC80 + (byte - 0x80), which the
// way back turns into that byte again, so whatever a caller writes it reads
// back. Names fold as Windows compares them: unit by unit, to upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace di::detail::posixreg {

/// text (size bytes) as UTF-16 units; a byte that starts no UTF-8 sequence
/// becomes the unit 0xDC00 + byte.
std::u16string Utf16FromUtf8(const char* text, std::size_t size);

/// UTF-16 units back as UTF-8: a unit 0xDC80..0xDCFF that pairs with nothing
/// is its byte again; any other unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const char16_t* units, std::size_t count);

/// UTF-16LE bytes (as a text value is stored) as UTF-8; an odd last byte is
/// ignored. Never reads past size.
std::string Utf8FromUtf16le(const unsigned char* bytes, std::size_t size);

/// UTF-8 text as the UTF-16LE bytes a text value is stored as.
std::string Utf16leFromUtf8(const char* text, std::size_t size);

/// One UTF-16 unit in upper case (Unicode's simple mapping, basic plane).
char16_t FoldUnit(char16_t unit);

/// The folded form of a name, as the store compares it: its units in upper
/// case, big-endian, so that byte order is unit order.
std::string FoldedName(const std::u16string& units);

} // namespace di::detail::posixreg
