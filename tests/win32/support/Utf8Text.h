// Test support for text that is not ASCII: conversions between UTF-8 and
// UTF-16, so that tests can ask the "W" calls what the library did through
// the "A" ones, and the texts the tests use, in several scripts.
#pragma once

#include <windows.h>

#include <string>

namespace ditest {

/// text (UTF-8) as UTF-16.
inline std::wstring Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

/// text (UTF-16) as UTF-8.
inline std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string narrow(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n,
                            nullptr, nullptr);
    return narrow;
}

/// count times text.
inline std::string Repeat(const std::string& text, unsigned count) {
    std::string all;
    for (unsigned i = 0; i < count; ++i)
        all += text;
    return all;
}

// Texts in four scripts: Latin with diacritics, CJK, Greek, Cyrillic.
constexpr const char kLatin[] = "Grüße Straße";
constexpr const char kCjk[] = "日本語の設定";
constexpr const char kGreek[] = "Ωμέγα λ";
constexpr const char kCyrillic[] = "Жёлтый ж";

} // namespace ditest
