#include "internal/VersionQuery.h"

#include "internal/LittleEndian.h"
#include "internal/Utf8.h"

#include <cstring>
#include <string>

namespace di::detail {

namespace {

unsigned Lower(unsigned c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The UTF-8 text of n bytes as UTF-16 units; false for bytes that are no
// UTF-8 (overlong forms, surrogates, past U+10FFFF).
bool Utf16FromUtf8(const char* text, std::size_t n, std::u16string& out) {
    out.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n;) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(p + i, n - i, point);
        if (length == 0)
            return false;
        unsigned long value = point;
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return true;
}

// A node of the checked block: where its key, value and children are.
struct NodeAt {
    std::size_t key, keyUnits, value, bytes, children, end;
    bool utf16;
};

NodeAt Read(const unsigned char* data, bool wide, std::size_t offset) {
    const std::size_t header = wide ? 6 : 4;
    const std::size_t unit = wide ? 2 : 1;
    NodeAt node;
    node.end = offset + Word(data + offset);
    node.utf16 = wide && Word(data + offset + 4) != 0;
    node.key = offset + header;
    std::size_t keyEnd = node.key;
    while ((wide ? Word(data + keyEnd) : data[keyEnd]) != 0)
        keyEnd += unit;
    node.keyUnits = (keyEnd - node.key) / unit;
    node.value = offset + Aligned(keyEnd + unit - offset);
    const std::size_t valueLength = Word(data + offset + 2);
    node.bytes = node.utf16 ? 2 * valueLength : valueLength;
    node.children = node.value + Aligned(node.bytes);
    return node;
}

bool KeyMatches(const unsigned char* data, bool wide, const NodeAt& node, const std::string& narrow,
                const std::u16string& units) {
    if (wide) {
        if (node.keyUnits != units.size())
            return false;
        for (std::size_t i = 0; i < units.size(); ++i)
            if (Lower(Word(data + node.key + 2 * i)) != Lower(units[i]))
                return false;
        return true;
    }
    if (node.keyUnits != narrow.size())
        return false;
    for (std::size_t i = 0; i < narrow.size(); ++i)
        if (Lower(data[node.key + i]) != Lower(static_cast<unsigned char>(narrow[i])))
            return false;
    return true;
}

} // namespace

bool QueryVersionValue(const unsigned char* data, const VersionBlockLayout& layout,
                       const char* query, VersionValue& value) {
    if (!data || layout.length == 0 || !query)
        return false;
    std::size_t offset = 0;
    bool root = true;
    for (const char* part = query; *part;) {
        if (*part == '\\') {
            ++part;
            continue;
        }
        const char* const partEnd = std::strchr(part, '\\');
        const std::size_t n =
            partEnd ? static_cast<std::size_t>(partEnd - part) : std::strlen(part);
        const std::string narrow(part, n);
        std::u16string units;
        if (layout.wide && !Utf16FromUtf8(part, n, units))
            return false;
        part += n;

        const NodeAt parent = Read(data, layout.wide, offset);
        bool found = false;
        for (std::size_t child = parent.children; child < parent.end;
             child += Aligned(Word(data + child))) {
            if (KeyMatches(data, layout.wide, Read(data, layout.wide, child), narrow, units)) {
                offset = child;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        root = false;
    }
    if (root) {
        value = VersionValue{layout.fixedOffset, kFixedInfoSize, false};
        return true;
    }
    // Every value below the root is in the checked list, bounded by its node.
    const VersionValue* const listed = layout.ValueAt(Read(data, layout.wide, offset).value);
    if (!listed)
        return false;
    value = *listed;
    return true;
}

bool Utf8FromUtf16(const unsigned char* text, std::size_t units, std::string& out) {
    std::string result;
    for (std::size_t i = 0; i < units; ++i) {
        unsigned long c = Word(text + 2 * i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const unsigned long low = i + 1 < units ? Word(text + 2 * (i + 1)) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out = std::move(result);
    return true;
}

} // namespace di::detail
