// Test support for the version-block tests: blocks built node by node in
// either layout, as resource compilers lay them out, and a sample block
// with the fixed information, two texts and a translation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace ditest::version_block {

using Bytes = std::vector<unsigned char>;

// One node of a block: its key, its value (a text or bytes) and children.
struct Node {
    std::string key;
    Bytes value;
    bool text = false;
    std::vector<Node> children;
};

inline void PutWord(Bytes& out, std::size_t at, unsigned value) {
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>(value >> 8);
}

inline void Pad(Bytes& out, std::size_t start) {
    while ((out.size() - start) % 4)
        out.push_back(0);
}

// Writes node in the wide layout (keys and texts as UTF-16 of ASCII) or the
// 16-bit one, as resource compilers lay it out.
inline void Write(const Node& node, bool wide, Bytes& out) {
    const std::size_t start = out.size();
    out.resize(start + (wide ? 6 : 4), 0);
    for (char c : node.key + '\0') {
        out.push_back(static_cast<unsigned char>(c));
        if (wide)
            out.push_back(0);
    }
    Pad(out, start);
    unsigned valueLength = static_cast<unsigned>(node.value.size());
    for (unsigned char b : node.value) {
        out.push_back(b);
        if (wide && node.text)
            out.push_back(0);
    }
    if (wide && node.text)
        PutWord(out, start + 4, 1);
    for (const Node& child : node.children) {
        Pad(out, start);
        Write(child, wide, out);
    }
    PutWord(out, start, static_cast<unsigned>(out.size() - start));
    PutWord(out, start + 2, valueLength);
}

inline Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

inline Bytes FixedInfo() {
    Bytes fixed(52, 0);
    const unsigned char signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    std::copy(signature, signature + 4, fixed.begin());
    fixed[10] = 1; // file version 1.0.0.0
    return fixed;
}

inline Node Sample() {
    Node strings{"040904b0",
                 {},
                 true,
                 {{"ProductName", Text("Widget"), true, {}},
                  {"FileDescription", Text("A widget"), true, {}}}};
    Node var{"VarFileInfo", {}, true, {{"Translation", {0x09, 0x04, 0xB0, 0x04}, false, {}}}};
    return Node{
        "VS_VERSION_INFO", FixedInfo(), false, {Node{"StringFileInfo", {}, true, {strings}}, var}};
}

inline Bytes Block(const Node& root, bool wide) {
    Bytes out;
    Write(root, wide, out);
    return out;
}

} // namespace ditest::version_block
