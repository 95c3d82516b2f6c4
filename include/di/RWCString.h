// RWCString: the byte string of every di interface. It has value semantics,
// may hold NUL bytes (which length() counts) and always keeps one NUL after
// its last byte, so data() can be handed to C APIs that want length + 1
// bytes. Positions and lengths are unsigned; RW_NPOS (all bits set) means
// "no position". Nothing here throws except std::bad_alloc, and
// std::length_error for a string that would grow past 4 GiB - 1 bytes (its
// length must fit in an unsigned), before anything changes; positions past
// the end are clamped, never read out of range.
#pragma once

#include "di/DIExport.h"

#include <iosfwd>
#include <string>

/// The position that names nothing.
inline constexpr unsigned RW_NPOS = 0xFFFFFFFFu;

class RWCRegexp;
class RWCSubString;
class RWCSubStringConst;

class DI_API RWCString {
public:
    /// How comparisons and searches treat letter case: exact, or ASCII
    /// letters compared without case.
    enum caseCompare { exact, ignoreCase };

    /// An empty string.
    RWCString() = default;
    /// A copy of the NUL-terminated text; a null pointer gives an empty string.
    RWCString(const char* text);
    /// The n bytes at data (embedded NULs kept); data may be null when n is 0.
    RWCString(const char* data, unsigned n);
    /// n copies of c.
    RWCString(char c, unsigned n);
    /// The characters a substring names (empty for a null substring).
    RWCString(const RWCSubString& sub);
    RWCString(const RWCSubStringConst& sub);
    explicit RWCString(std::string s);

    RWCString(const RWCString&) = default;
    RWCString(RWCString&&) noexcept = default;
    RWCString& operator=(const RWCString&) = default;
    RWCString& operator=(RWCString&&) noexcept = default;
    /// Replaces the contents with the text (null gives empty).
    RWCString& operator=(const char* text);
    ~RWCString() = default;

    /// The bytes, always followed by a NUL; valid until the string changes.
    const char* data() const noexcept { return s_.c_str(); }
    /// The number of bytes, NULs included.
    unsigned length() const noexcept { return static_cast<unsigned>(s_.size()); }
    /// 1 when the string is empty.
    bool isNull() const noexcept { return s_.empty(); }
    /// The underlying standard string.
    const std::string& std() const noexcept { return s_; }

    /// The byte at i; i must be below length() (the NUL at length() may be read).
    char operator[](unsigned i) const { return s_[i]; }
    char& operator[](unsigned i) { return s_[i]; }
    char operator()(unsigned i) const { return s_[i]; }

    /// The n bytes at start (clamped to the string); a start past the end
    /// gives a null substring (start RW_NPOS, length 0).
    RWCSubString operator()(unsigned start, unsigned n);
    RWCSubStringConst operator()(unsigned start, unsigned n) const;
    /// The leftmost match of re; a null substring when there is none.
    RWCSubString operator()(const RWCRegexp& re);
    RWCSubStringConst operator()(const RWCRegexp& re) const;

    /// The n bytes at pos (clamped) become the m bytes at text; text may be
    /// null when m is 0. A pos past the end appends.
    RWCString& replace(unsigned pos, unsigned n, const char* text, unsigned m);
    RWCString& replace(unsigned pos, unsigned n, const char* text);
    RWCString& replace(unsigned pos, unsigned n, const RWCString& text);

    /// Adds text at the end (a C text up to its NUL, or its first m bytes);
    /// returns this string.
    RWCString& append(const char* text);
    RWCString& append(const char* text, unsigned m);
    RWCString& append(const RWCString& text);
    /// Appends n copies of c.
    RWCString& append(char c, unsigned n = 1);
    /// Adds text at the front (a C text up to its NUL, or its first m
    /// bytes); returns this string.
    RWCString& prepend(const char* text);
    RWCString& prepend(const char* text, unsigned m);
    RWCString& prepend(const RWCString& text);
    /// Inserts the text before pos (a pos past the end appends); returns
    /// this string.
    RWCString& insert(unsigned pos, const char* text);
    RWCString& insert(unsigned pos, const RWCString& text);
    /// Removes everything from pos on (pos past the end removes nothing).
    RWCString& remove(unsigned pos);
    /// Removes n bytes at pos (clamped).
    RWCString& remove(unsigned pos, unsigned n);
    /// append(text), or append(c, 1).
    RWCString& operator+=(const char* text) { return append(text); }
    RWCString& operator+=(const RWCString& text) { return append(text); }
    RWCString& operator+=(char c) { return append(c, 1); }

    /// The first position at or after start where the m bytes at pat occur;
    /// RW_NPOS when they do not. An empty pat is found at start (if start
    /// is not past the end).
    unsigned index(const char* pat, unsigned m, unsigned start, caseCompare cmp = exact) const;
    unsigned index(const char* pat, unsigned start = 0, caseCompare cmp = exact) const;
    unsigned index(const RWCString& pat, unsigned start = 0, caseCompare cmp = exact) const;
    /// The position of the leftmost match of re at or after start; RW_NPOS
    /// when there is none or re did not compile. The second form also
    /// stores the match's length (0 when there is none).
    unsigned index(const RWCRegexp& re, unsigned start = 0) const;
    unsigned index(const RWCRegexp& re, unsigned* length, unsigned start) const;
    /// The first (last) position of c, or RW_NPOS.
    unsigned first(char c) const noexcept;
    unsigned last(char c) const noexcept;
    /// 1 when pat occurs anywhere.
    bool contains(const char* pat, caseCompare cmp = exact) const;
    bool contains(const RWCString& pat, caseCompare cmp = exact) const;

    /// <0, 0 or >0 as this string sorts before, equal to or after text
    /// (bytes compared as unsigned).
    int compareTo(const char* text, caseCompare cmp = exact) const;
    int compareTo(const RWCString& text, caseCompare cmp = exact) const;

    /// ASCII case conversion in place.
    void toLower();
    void toUpper();
    /// Makes room for n bytes without changing the contents.
    void reserve(unsigned n) { s_.reserve(n); }

private:
    std::string s_;
};

/// Whether both hold the same bytes (a text compares up to its NUL).
DI_API bool operator==(const RWCString& a, const RWCString& b);
DI_API bool operator==(const RWCString& a, const char* b);
inline bool operator==(const char* a, const RWCString& b) {
    return b == a;
}
/// Whether the bytes differ.
inline bool operator!=(const RWCString& a, const RWCString& b) {
    return !(a == b);
}
inline bool operator!=(const RWCString& a, const char* b) {
    return !(a == b);
}
inline bool operator!=(const char* a, const RWCString& b) {
    return !(b == a);
}
/// Byte-wise order (compareTo with exact case).
inline bool operator<(const RWCString& a, const RWCString& b) {
    return a.compareTo(b) < 0;
}

/// A new string of a followed by b.
DI_API RWCString operator+(const RWCString& a, const RWCString& b);
DI_API RWCString operator+(const RWCString& a, const char* b);
DI_API RWCString operator+(const char* a, const RWCString& b);

/// Writes the bytes (NULs included).
DI_API std::ostream& operator<<(std::ostream& os, const RWCString& s);
