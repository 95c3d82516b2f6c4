#include "internal/CodePageRule.h"

#include "internal/Utf8.h"

namespace di::detail {

namespace {

// The bytes of the well-formed UTF-8 sequence at text[i], or 0 when there is
// none (a stray, overlong, surrogate or cut sequence).
unsigned Utf8SequenceLength(const RWCString& text, unsigned i) {
    char32_t point = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return static_cast<unsigned>(DecodeUtf8(bytes + i, text.length() - i, point));
}

} // namespace

CodePageRule CodePageRule::SingleByte() {
    return CodePageRule(Kind::single_byte);
}

CodePageRule CodePageRule::Utf8() {
    return CodePageRule(Kind::utf8);
}

CodePageRule CodePageRule::DoubleByte(bool (*isLeadByte)(unsigned char),
                                      bool (*isCharacter)(unsigned char, unsigned char)) {
    CodePageRule rule(Kind::double_byte);
    rule.isCharacter_ = isCharacter;
    for (unsigned b = 0x80; b < 0x100; ++b)
        rule.leadBytes_[b] = isLeadByte(static_cast<unsigned char>(b));
    return rule;
}

unsigned CodePageRule::CharacterLength(const RWCString& text, unsigned i) const {
    return CharacterLength(text.data(), text.length(), i);
}

unsigned CodePageRule::CharacterLength(const char* text, unsigned n, unsigned i) const {
    if (kind_ != Kind::double_byte || !leadBytes_[static_cast<unsigned char>(text[i])])
        return 1;
    // Every second byte of the double-byte code pages is 0x40 or above, so a
    // quote, a blank, a NUL or a control character after a lead byte is
    // never taken into it.
    return i + 1 < n && static_cast<unsigned char>(text[i + 1]) >= 0x40 ? 2 : 1;
}

bool CodePageRule::HasBrokenCharacter(const RWCString& text) const {
    if (kind_ != Kind::double_byte)
        return false;
    for (unsigned i = 0; i < text.length();) {
        const unsigned length = CharacterLength(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (length == 1 && leadBytes_[c])
            return true;
        if (length == 2 && isCharacter_ &&
            !isCharacter_(c, static_cast<unsigned char>(text[i + 1])))
            return true;
        i += length;
    }
    return false;
}

unsigned CodePageRule::Utf16Units(const RWCString& text) const {
    const unsigned n = text.length();
    if (kind_ == Kind::single_byte)
        return n;
    unsigned units = 0;
    for (unsigned i = 0; i < n;) {
        unsigned length = 1;
        if (kind_ == Kind::utf8) {
            length = Utf8SequenceLength(text, i);
            if (length == 0)
                length = 1; // one replacement character
            if (length == 4)
                ++units; // a surrogate pair
        } else {
            length = CharacterLength(text, i);
        }
        ++units;
        i += length;
    }
    return units;
}

} // namespace di::detail
