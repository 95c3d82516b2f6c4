// Shared by the fuzz targets: splitting an input into lines (the seed
// corpora are small text files, one field a line) and failing loudly when a
// property does not hold, so that libFuzzer keeps the input that broke it.
#pragma once

#include "di/RWCString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace difuzz {

/// The input cut at each '\n' (the newlines dropped; bytes kept as they are).
inline std::vector<RWCString> Lines(const std::uint8_t* data, std::size_t size) {
    std::vector<RWCString> lines;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\n') {
            lines.emplace_back(text + begin, static_cast<unsigned>(i - begin));
            begin = i + 1;
        }
    }
    return lines;
}

/// The line at i, or the empty string past the last one.
inline RWCString Line(const std::vector<RWCString>& lines, std::size_t i) {
    return i < lines.size() ? lines[i] : RWCString();
}

/// The bytes of s as printable text, for failure messages.
inline std::string Shown(const RWCString& s) {
    std::string out;
    for (unsigned i = 0; i < s.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

/// Ends the run as a crash when a property does not hold.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.c_str());
    std::abort();
}

#define DIFUZZ_CHECK(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::difuzz::Fail(#condition, detail);                                                    \
    } while (0)

} // namespace difuzz
