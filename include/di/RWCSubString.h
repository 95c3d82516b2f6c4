// RWCSubString and RWCSubStringConst name a range of bytes of an RWCString:
// the result of `s(start, n)` and of `s(re)`. A substring whose start is
// RW_NPOS is null (nothing matched) and has length 0. RWCSubString writes
// through to its string: assigning a text replaces the range. Both are views:
// they are valid only while the string lives and keeps its length.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// A read-only range of bytes of an RWCString, as a const string's
/// operator()(start, n) returns it; valid while the string is unchanged.
class DI_API RWCSubStringConst {
public:
    /// The length bytes of str from start (start RW_NPOS: a null substring).
    RWCSubStringConst(const RWCString& str, unsigned start, unsigned length)
        : str_(&str), start_(start), length_(length) {}

    /// The first byte's position, or RW_NPOS for a null substring.
    unsigned start() const noexcept { return start_; }
    /// The number of bytes named (0 for a null substring).
    unsigned length() const noexcept { return length_; }
    /// 1 for a null substring.
    bool isNull() const noexcept { return start_ == RW_NPOS; }
    /// The first byte named (not NUL-terminated at length()); the string's
    /// end for a null substring.
    const char* data() const noexcept;
    /// The byte at i of the range; i must be below length().
    char operator[](unsigned i) const { return (*str_)[start_ + i]; }

private:
    const RWCString* str_;
    unsigned start_;
    unsigned length_;
};

class DI_API RWCSubString {
public:
    /// The length bytes of str from start (start RW_NPOS: a null substring).
    RWCSubString(RWCString& str, unsigned start, unsigned length)
        : str_(&str), start_(start), length_(length) {}

    /// As RWCSubStringConst: the first byte's position (RW_NPOS when null),
    /// the number of bytes, null or not, the first byte, the byte at i.
    unsigned start() const noexcept { return start_; }
    unsigned length() const noexcept { return length_; }
    bool isNull() const noexcept { return start_ == RW_NPOS; }
    const char* data() const noexcept;
    char operator[](unsigned i) const { return (*str_)[start_ + i]; }

    /// Replaces the range with text (null is empty) and renames the new
    /// bytes. On a null substring nothing changes.
    RWCSubString& operator=(const char* text);
    RWCSubString& operator=(const RWCString& text);
    RWCSubString& operator=(const RWCSubString& other);

    /// The same range, read-only.
    operator RWCSubStringConst() const { return RWCSubStringConst(*str_, start_, length_); }

private:
    RWCSubString& assign(const char* text, unsigned n);

    RWCString* str_;
    unsigned start_;
    unsigned length_;
};
