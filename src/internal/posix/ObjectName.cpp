#include "internal/posix/ObjectName.h"

#include <cstdint>
#include <cstring>

namespace di::detail {

namespace {

bool Plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Two 64-bit mixes of the bytes with different seeds: 128 bits, enough that
// two names meet by chance never in practice (and when they do, the opener's
// check of the whole name refuses the second).
std::uint64_t Mix(const std::string& text, std::uint64_t seed) {
    std::uint64_t h = seed ^ (text.size() * 0x9E3779B97F4A7C15ull);
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
        h ^= h >> 29;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

void AppendHex(std::string& out, std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

} // namespace

ObjectName MapObjectName(const char* name) {
    ObjectName result;
    const std::size_t length = strnlen(name, kMaxObjectName + 1);
    if (length > kMaxObjectName) {
        result.fault = ObjectName::too_long;
        return result;
    }
    char scope = 'l';
    const char* rest = name;
    if (std::strncmp(name, "Global\\", 7) == 0) {
        scope = 'g';
        rest += 7;
    } else if (std::strncmp(name, "Local\\", 6) == 0) {
        rest += 6;
    }
    if (*rest == '\0' || std::strchr(rest, '\\')) {
        result.fault = ObjectName::backslash;
        return result;
    }
    result.whole = std::string(1, scope) + rest;
    std::string escaped;
    for (const char* p = rest; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (Plain(c)) {
            escaped += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += digits[c >> 4];
            escaped += digits[c & 0xF];
        }
    }
    result.file = std::string("di.") + scope + '.';
    if (escaped.size() <= kMaxEscaped) {
        result.file += escaped;
    } else {
        result.file += '#';
        AppendHex(result.file, Mix(result.whole, 0x243F6A8885A308D3ull));
        AppendHex(result.file, Mix(result.whole, 0x13198A2E03707344ull));
    }
    return result;
}

} // namespace di::detail
