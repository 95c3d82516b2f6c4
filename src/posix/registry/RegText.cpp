/*
 * Converts registry texts between UTF-8, UTF-16 units and UTF-16LE bytes, and folds names to upper
 * case for comparison. The UTF-16LE functions wrap the two unit-level conversions and only join or
 * split bytes, so the handling of stray bytes and surrogates lives in one place for each
 * direction. Folding looks units up in a constant table of runs, so nothing here keeps state
 * between calls.
 */
#include "posix/registry/RegText.h"

#include "internal/Utf8.h"

#include <algorithm>
#include <iterator>

namespace di::detail::posixreg {

namespace {

// A run covers count units, step apart, starting at first, and each of them folds to itself plus
// delta. With first 0x101, count 3 and step 2 it covers 0x101, 0x103 and 0x105. Runs must be
// sorted by first, because FoldUnit finds them by binary search, and step must not be zero,
// because it divides by it.
struct FoldRun {
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t step;
    int delta;
};

const FoldRun kFoldRuns[] = {
#include "posix/registry/RegFoldTable.inc"
};

// Does not check for surrogates, so callers must pass a joined pair, U+FFFD or an ordinary unit.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::u16string Utf16FromUtf8(const char* text, std::size_t size) {
    std::u16string units;
    // Enough for any input: one to three bytes give one unit, four bytes give two.
    units.reserve(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < size) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(bytes + at, size - at, point);
        if (length == 0) {
            units += static_cast<char16_t>(0xDC00 + bytes[at]); // a stray byte, kept
            ++at;
            continue;
        }
        at += length;
        if (point < 0x10000) {
            units += static_cast<char16_t>(point);
        } else {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits
            // 0x200 give 0xDE00.
            point -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (point >> 10));
            units += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        }
    }
    return units;
}

std::string Utf8FromUtf16(const char16_t* units, std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        // The pair test must come before the stray-byte test: the low half of a real pair may also
        // lie in 0xDC80..0xDCFF and would otherwise be written as a raw byte.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Utf8FromUtf16le(const unsigned char* bytes, std::size_t size) {
    std::u16string units(size / 2, u'\0');
    // Joining the bytes by hand keeps the result independent of the host's byte order and of the
    // alignment of bytes.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf8FromUtf16(units.data(), units.size());
}

std::string Utf16leFromUtf8(const char* text, std::size_t size) {
    const std::u16string units = Utf16FromUtf8(text, size);
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

char16_t FoldUnit(char16_t unit) {
    if (unit < 0x61)
        return unit;
    if (unit <= 0x7A)
        return static_cast<char16_t>(unit - 0x20);
    // The last run that starts at or before unit.
    const FoldRun* const end = std::end(kFoldRuns);
    const FoldRun* run = std::upper_bound(std::begin(kFoldRuns), end, unit,
                                          [](char16_t u, const FoldRun& r) { return u < r.first; });
    if (run == std::begin(kFoldRuns))
        return unit;
    --run;
    const unsigned offset = unit - run->first;
    // Units between a run's steps or past its end stay as they are: for first 0x101, count 3, step
    // 2, unit 0x102 has offset 1 and 0x107 has index 3.
    if (offset % run->step != 0 || offset / run->step >= run->count)
        return unit;
    return static_cast<char16_t>(unit + run->delta);
}

std::string FoldedName(const std::u16string& units) {
    std::string folded(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t up = FoldUnit(units[i]);
        // High byte first: 0x0041 becomes 00 41 and sorts before 0x0100 as 01 00, which low byte
        // first would reverse.
        folded[2 * i] = static_cast<char>(up >> 8);
        folded[2 * i + 1] = static_cast<char>(up & 0xFF);
    }
    return folded;
}

} // namespace di::detail::posixreg
