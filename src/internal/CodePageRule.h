// How the bytes of a text in an ANSI code page form characters, for code
// that reads ASCII punctuation out of such a text. In the double-byte code
// pages (932, 936, 949, 950) the second byte of a character can be 0x40 or
// above, '\' (0x5C) among them, so a text is walked by characters there.
// Single-byte code pages and UTF-8 need no walking: no byte of a UTF-8
// multi-byte character is below 0x80.
#pragma once

#include "di/RWCString.h"

#include <bitset>

namespace di::detail {

class CodePageRule {
public:
    /// A code page of one byte a character (the UTF-16 count is the byte count).
    static CodePageRule SingleByte();
    /// UTF-8: bytes walked one by one, UTF-16 units counted by sequence.
    static CodePageRule Utf8();
    /// A double-byte code page whose lead bytes isLeadByte tells; isCharacter,
    /// when given, tells whether a lead byte and the byte after it form a
    /// character of the code page (a system may split a pair that does not).
    static CodePageRule DoubleByte(bool (*isLeadByte)(unsigned char),
                                   bool (*isCharacter)(unsigned char, unsigned char) = nullptr);

    /// True for a double-byte code page, whose texts must be walked by
    /// characters; in the others every character below 0x80 is one byte.
    bool WalksCharacters() const { return kind_ == Kind::double_byte; }

    /// The bytes of the character at text[i] (i < text.length()): 2 for a
    /// lead byte followed by a possible second byte (0x40 and above), else 1.
    /// A lead byte at the end of the text is a byte of its own.
    unsigned CharacterLength(const RWCString& text, unsigned i) const;
    /// The same for the n bytes at text (i < n).
    unsigned CharacterLength(const char* text, unsigned n, unsigned i) const;

    /// 1 when text holds a lead byte without its second byte (at the end, or
    /// before a byte below 0x40), or a pair that isCharacter refuses: bytes
    /// that are no character of the code page, which the system may join
    /// with a byte written after them, or split where this rule does not.
    bool HasBrokenCharacter(const RWCString& text) const;

    /// The UTF-16 units that the system makes of text; a byte that forms no
    /// character counts as one unit, as its replacement character does.
    unsigned Utf16Units(const RWCString& text) const;

private:
    enum class Kind { single_byte, utf8, double_byte };
    explicit CodePageRule(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::bitset<256> leadBytes_;
    bool (*isCharacter_)(unsigned char, unsigned char) = nullptr;
};

/// The rule of the process's ANSI code page (defined by each platform; the
/// portable build reads UTF-8), worked out once and kept for the process.
const CodePageRule& ActiveCodePageRule();

} // namespace di::detail
