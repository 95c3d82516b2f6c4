// Reading a command line into arguments by DICommandLine's rules: one pass
// over the text, each argument made once in its place in the vector, and no
// heap memory but the arguments' own and the vector's for a line of up to
// 256 bytes.
#include "internal/CommandLineSyntax.h"

#include <cstring>
#include <memory>

namespace di::detail {

namespace {

// What stops a run of ordinary bytes: a blank (outside quotes only), a
// quote or a backslash.
enum : unsigned char { kBlank = 1, kSpecial = 2 };
constexpr unsigned char kStopsOutsideQuotes = kBlank | kSpecial;
constexpr unsigned char kStopsInQuotes = kSpecial;

struct ByteClasses {
    unsigned char of[256];
};

constexpr ByteClasses MakeByteClasses() {
    ByteClasses classes{};
    classes.of[static_cast<unsigned char>(' ')] = kBlank;
    classes.of[static_cast<unsigned char>('\t')] = kBlank;
    classes.of[static_cast<unsigned char>('"')] = kSpecial;
    classes.of[static_cast<unsigned char>('\\')] = kSpecial;
    return classes;
}

constexpr ByteClasses kByteClasses = MakeByteClasses();

unsigned char ClassOf(char c) {
    return kByteClasses.of[static_cast<unsigned char>(c)];
}

// A code page whose characters below 0x80 are single bytes that no other
// character contains (single-byte code pages, UTF-8): read by bytes.
struct ByteWalk {
    unsigned CharacterLength(const char*, unsigned, unsigned) const { return 1; }
    // The end of the run of bytes from i that hold none of stops.
    unsigned RunEnd(const char* data, unsigned n, unsigned i, unsigned char stops) const {
        while (i < n && !(ClassOf(data[i]) & stops))
            ++i;
        return i;
    }
};

// A double-byte code page: read by characters, so that a second byte that
// equals a quote or a backslash is never taken for one.
struct CharacterWalk {
    const CodePageRule& rule;
    unsigned CharacterLength(const char* data, unsigned n, unsigned i) const {
        return rule.CharacterLength(data, n, i);
    }
    unsigned RunEnd(const char* data, unsigned n, unsigned i, unsigned char stops) const {
        while (i < n) {
            const unsigned length = rule.CharacterLength(data, n, i);
            if (length == 1 && (ClassOf(data[i]) & stops))
                break;
            i += length;
        }
        return i;
    }
};

// The argument being read. Most arguments are one stretch of the text (no
// quotes or escapes inside) and are made straight from it; the others are
// put together in a scratch buffer, never longer than the text. Each is
// made once, in its place in the vector: a short argument needs no heap
// memory, a long one a single allocation.
class PendingArgument {
public:
    PendingArgument(const char* data, unsigned n) : data_(data), n_(n) {}
    PendingArgument(const PendingArgument&) = delete;
    PendingArgument& operator=(const PendingArgument&) = delete;

    bool IsEmpty() const { return length_ == 0; }

    // Adds the count bytes at data[from]. Add and MoveTo run for every
    // argument and are kept inline (GCC leaves them out of line otherwise,
    // which costs 10 to 20% of the parse on i686).
    [[gnu::always_inline]] void Add(unsigned from, unsigned count) {
        if (length_ == 0) {
            start_ = from;
            inText_ = true;
        } else if (inText_ && start_ + length_ != from) {
            if (!scratch_) {
                if (n_ > sizeof small_)
                    large_.reset(new char[n_]);
                scratch_ = large_ ? large_.get() : small_;
            }
            std::memcpy(scratch_, data_ + start_, length_);
            inText_ = false;
        }
        if (!inText_)
            std::memcpy(scratch_ + length_, data_ + from, count);
        length_ += count;
    }

    // Appends the argument to arguments and starts the next one.
    [[gnu::always_inline]] void MoveTo(RWTValOrderedVector<RWCString>& arguments) {
        arguments.append(RWCString());
        arguments(arguments.entries() - 1).append(inText_ ? data_ + start_ : scratch_, length_);
        length_ = 0;
        inText_ = false;
    }

private:
    const char* const data_;
    const unsigned n_;
    unsigned start_ = 0; // where the argument stands in the text, while inText_
    unsigned length_ = 0;
    bool inText_ = false; // whether it is data_[start_, start_ + length_)
    char* scratch_ = nullptr;
    std::unique_ptr<char[]> large_;
    char small_[256];
};

// DICommandLine's rules: blanks separate arguments outside quotes; a quote
// opens or closes quoting and is dropped; a backslash before a quote makes
// it a plain quote, before a blank or at the end it is dropped, and before
// anything else both are kept.
template <class Walk>
void ReadArguments(const char* const data, const unsigned n, const Walk& walk,
                   RWTValOrderedVector<RWCString>& arguments) {
    // Each argument holds a byte that is no blank and is followed by a blank
    // or the end, so there are at most (n + 1) / 2 of them: the vector is
    // given room for that many at once, up to 64.
    const unsigned most = n / 2 + n % 2;
    arguments.resize(arguments.entries() + (most < 64 ? most : 64));
    PendingArgument pending(data, n);
    bool quoted = false;
    bool begun = false; // whether an argument has begun, empty or not
    unsigned i = 0;
    while (i < n) {
        const unsigned end = walk.RunEnd(data, n, i, quoted ? kStopsInQuotes : kStopsOutsideQuotes);
        if (end != i) {
            pending.Add(i, end - i);
            begun = true;
            i = end;
            if (i == n)
                break;
        }
        // A blank outside quotes, a quote or a backslash, one byte each.
        const char c = data[i];
        if (c == '"') {
            if (!quoted) {
                // An opening quote joins what came before with what follows.
                quoted = true;
                ++i;
                continue;
            }
            if (i + 1 == n)
                break;
            quoted = false;
            begun = true;
            if (ClassOf(data[i + 1]) & kBlank) {
                pending.MoveTo(arguments);
                begun = false;
                i += 2;
            } else {
                ++i;
            }
        } else if (c == '\\') {
            if (i + 1 == n)
                break; // a final backslash is dropped
            const char next = data[i + 1];
            if (ClassOf(next) & kBlank) {
                ++i; // dropped; the blank is read as usual
                continue;
            }
            // The next character, whole, is taken without being read; an
            // escaped quote is the quote alone.
            const unsigned nextLength = walk.CharacterLength(data, n, i + 1);
            if (next == '"')
                pending.Add(i + 1, nextLength);
            else
                pending.Add(i, 1 + nextLength);
            begun = true;
            i += 1 + nextLength;
        } else {
            if (begun) {
                pending.MoveTo(arguments);
                begun = false;
            }
            ++i;
        }
    }
    // The last argument counts only when it is not empty.
    if (!pending.IsEmpty())
        pending.MoveTo(arguments);
}

void Parse(const char* data, unsigned n, const CodePageRule& rule,
           RWTValOrderedVector<RWCString>& arguments) {
    if (rule.WalksCharacters())
        ReadArguments(data, n, CharacterWalk{rule}, arguments);
    else
        ReadArguments(data, n, ByteWalk{}, arguments);
}

} // namespace

void ParseCommandLine(const RWCString& text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments) {
    Parse(text.data(), text.length(), rule, arguments);
}

void ParseCommandLine(const char* text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments) {
    Parse(text, static_cast<unsigned>(std::strlen(text)), rule, arguments);
}

} // namespace di::detail
