// RWCRegexp: the small pattern language that di's interfaces take (URL
// parsing, ${NAME} substitution, path tidying, callers' own patterns).
//
// Syntax: ordinary bytes match themselves; `.` matches any byte; `[...]` is a
// bracket class with ranges (`a-z`) and negation (`[^...]`), `]` first in the
// class and `-` first or last are ordinary; `*`, `+` and `?` repeat the atom
// before them (greedy); `^` as the first character anchors at position 0 of
// the text and `$` as the last at its end (elsewhere both are ordinary); a
// backslash makes the next character ordinary, inside a class too. A range
// whose end sorts before its start (`[z-a]`) is malformed.
//
// Matching finds the leftmost match and, at that position, the one a
// backtracking matcher taking the longest runs first would find; it runs in
// time proportional to pattern length times text length, never worse, so a
// hostile pattern or text cannot hang a caller. A pattern that does not
// compile has a status other than OK and matches nothing. A moved-from
// RWCRegexp is the empty pattern.
//
// index() only reads the object, so one RWCRegexp may serve many threads at
// once.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

#include <memory>

class DI_API RWCRegexp {
public:
    /// The outcome of compiling the pattern.
    enum statVal {
        OK = 0,  ///< compiled
        ILLEGAL, ///< malformed: unclosed class, dangling backslash, nothing to repeat
        TOOLONG  ///< too long to compile: over 64 KiB compiled, two bytes a step
                 ///< (`a+` is two steps), 32 bytes a distinct byte or class
    };

    /// Compiles the NUL-terminated pattern (null is the empty pattern,
    /// which matches the empty text at the start position).
    RWCRegexp(const char* pattern);
    /// Compiles all length() bytes of pattern, NULs included.
    RWCRegexp(const RWCString& pattern);
    RWCRegexp(const RWCRegexp& other);
    RWCRegexp(RWCRegexp&& other) noexcept;
    RWCRegexp& operator=(const RWCRegexp& other);
    RWCRegexp& operator=(RWCRegexp&& other) noexcept;
    /// Recompiles with a new pattern.
    RWCRegexp& operator=(const char* pattern);
    ~RWCRegexp();

    /// The position of the leftmost match at or after start in str, with its
    /// length in *length when length is not null; RW_NPOS (and length 0)
    /// when there is none, start is past the end, or the pattern is bad.
    unsigned index(const RWCString& str, unsigned* length = nullptr, unsigned start = 0) const;
    /// The same over the n bytes at text.
    unsigned index(const char* text, unsigned n, unsigned* length, unsigned start) const;

    /// OK, or why the pattern did not compile.
    statVal status() const noexcept;
    /// The pattern text as given.
    const RWCString& pattern() const noexcept;

private:
    struct Program;
    std::unique_ptr<Program> program_;
};
