// Reading a command line into arguments by DICommandLine's rules: one pass
// over the text (a C string is not measured first), each argument made once
// in its place in the vector, and no heap memory but the arguments' own and
// the vector's for a line of up to 256 bytes.
#include "internal/CommandLineSyntax.h"

#include <cstring>
#include <memory>

namespace di::detail {

namespace {

// What stops a run of ordinary bytes: a blank (outside quotes only), a
// quote, a backslash, and in a C string its NUL.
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
    classes.of[0] = kSpecial;
    return classes;
}

constexpr ByteClasses kByteClasses = MakeByteClasses();

unsigned char ClassOf(char c) {
    return kByteClasses.of[static_cast<unsigned char>(c)];
}

// The readers give the parse its text, by bytes in a code page whose
// characters below 0x80 are single bytes that no other character contains
// (single-byte code pages, UTF-8), or by characters in a double-byte code
// page, so that a second byte that equals a quote or a backslash is never
// taken for one. Each tells where the text ends, where a run of ordinary
// characters from i ends (at a byte of stops or the end), how long the
// character at i is, and the length of the text (asked only for a buffer
// that may have to hold more than 256 bytes, or room for more than the
// vector was first given).

// n counted bytes, NULs among them ordinary.
struct CountedBytes {
    const char* data;
    unsigned n;

    bool EndsAt(unsigned i) const { return i >= n; }
    unsigned RunEnd(unsigned i, unsigned char stops) const {
        while (i < n && !(ClassOf(data[i]) & stops))
            ++i;
        return i;
    }
    unsigned CharacterLength(unsigned) const { return 1; }
    unsigned Length() const { return n; }
};

// A C string, read up to its NUL without measuring it first.
struct TerminatedBytes {
    const char* data;

    bool EndsAt(unsigned i) const { return data[i] == '\0'; }
    // The NUL is a stop in both sets.
    unsigned RunEnd(unsigned i, unsigned char stops) const {
        while (!(ClassOf(data[i]) & stops))
            ++i;
        return i;
    }
    unsigned CharacterLength(unsigned) const { return 1; }
    unsigned Length() const { return static_cast<unsigned>(std::strlen(data)); }
};

// n counted bytes in a double-byte code page.
struct CountedCharacters {
    const char* data;
    unsigned n;
    const CodePageRule& rule;

    bool EndsAt(unsigned i) const { return i >= n; }
    unsigned RunEnd(unsigned i, unsigned char stops) const {
        while (i < n) {
            const unsigned length = rule.CharacterLength(data, n, i);
            if (length == 1 && (ClassOf(data[i]) & stops))
                break;
            i += length;
        }
        return i;
    }
    unsigned CharacterLength(unsigned i) const { return rule.CharacterLength(data, n, i); }
    unsigned Length() const { return n; }
};

// The argument being read. Most arguments are one stretch of the text (no
// quotes or escapes inside) and are made straight from it; the others are
// put together in a scratch buffer, never longer than the text. Each is
// made once, in its place in the vector (RWCString's constructor, inside
// di.dll): a short argument needs no heap memory, a long one a single
// allocation.
template <class Reader> class PendingArgument {
public:
    explicit PendingArgument(const Reader& text) : text_(text) {}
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
            if (!scratch_)
                TakeScratch();
            std::memcpy(scratch_, text_.data + start_, length_);
            inText_ = false;
        }
        if (!inText_)
            std::memcpy(scratch_ + length_, text_.data + from, count);
        length_ += count;
    }

    // Appends the argument to arguments and starts the next one.
    [[gnu::always_inline]] void MoveTo(RWTValOrderedVector<RWCString>& arguments) {
        if (arguments.entries() == arguments.capacity())
            MakeRoom(arguments);
        arguments.emplace(inText_ ? text_.data + start_ : scratch_, length_);
        length_ = 0;
        inText_ = false;
    }

private:
    // The scratch buffer: every argument is shorter than the text.
    void TakeScratch() {
        const unsigned n = text_.Length();
        if (n > sizeof small_)
            large_.reset(new char[n]);
        scratch_ = large_ ? large_.get() : small_;
    }

    // Room for as many arguments as the text can hold: each holds a byte
    // that is no blank and is followed by a blank or the end, so an n-byte
    // text holds at most (n + 1) / 2.
    void MakeRoom(RWTValOrderedVector<RWCString>& arguments) const {
        const unsigned n = text_.Length();
        arguments.resize(arguments.entries() + n / 2 + n % 2 + 1);
    }

    const Reader text_;
    unsigned start_ = 0; // where the argument stands in the text, while inText_
    unsigned length_ = 0;
    bool inText_ = false; // whether it is data[start_, start_ + length_)
    char* scratch_ = nullptr;
    std::unique_ptr<char[]> large_;
    char small_[256];
};

// DICommandLine's rules: blanks separate arguments outside quotes; a quote
// opens or closes quoting and is dropped; a backslash before a quote makes
// it a plain quote, before a blank or at the end it is dropped, and before
// anything else both are kept. The vector is first given room for first
// arguments; a text with more makes room for all it can hold.
template <class Reader>
void ReadArguments(const Reader& text, unsigned first, RWTValOrderedVector<RWCString>& arguments) {
    const char* const data = text.data;
    arguments.resize(arguments.entries() + first);
    PendingArgument<Reader> pending(text);
    bool quoted = false;
    bool begun = false; // whether an argument has begun, empty or not
    unsigned i = 0;
    while (!text.EndsAt(i)) {
        const unsigned end = text.RunEnd(i, quoted ? kStopsInQuotes : kStopsOutsideQuotes);
        if (end != i) {
            pending.Add(i, end - i);
            begun = true;
            i = end;
            if (text.EndsAt(i))
                break;
        }
        // A blank outside quotes, a quote, a backslash or a NUL, one byte each.
        const char c = data[i];
        if (c == '"') {
            if (!quoted) {
                // An opening quote joins what came before with what follows.
                quoted = true;
                ++i;
                continue;
            }
            if (text.EndsAt(i + 1))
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
            if (text.EndsAt(i + 1))
                break; // a final backslash is dropped
            const char next = data[i + 1];
            if (ClassOf(next) & kBlank) {
                ++i; // dropped; the blank is read as usual
                continue;
            }
            // The next character, whole, is taken without being read; an
            // escaped quote is the quote alone.
            const unsigned nextLength = text.CharacterLength(i + 1);
            if (next == '"')
                pending.Add(i + 1, nextLength);
            else
                pending.Add(i, 1 + nextLength);
            begun = true;
            i += 1 + nextLength;
        } else if (c == '\0') {
            // A NUL inside a counted text is an ordinary byte.
            pending.Add(i, 1);
            begun = true;
            ++i;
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

// Room first for the arguments an n-byte text can hold, up to 64.
unsigned FirstRoom(unsigned n) {
    const unsigned most = n / 2 + n % 2;
    return most < 64 ? most : 64;
}

void ParseCounted(const char* data, unsigned n, const CodePageRule& rule,
                  RWTValOrderedVector<RWCString>& arguments) {
    if (rule.WalksCharacters())
        ReadArguments(CountedCharacters{data, n, rule}, FirstRoom(n), arguments);
    else
        ReadArguments(CountedBytes{data, n}, FirstRoom(n), arguments);
}

} // namespace

void ParseCommandLine(const RWCString& text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments) {
    ParseCounted(text.data(), text.length(), rule, arguments);
}

// A C string in a single-byte code page or UTF-8 is read without measuring
// it first; the vector is first given room for 16 arguments, which lines
// typed or built by programs seldom pass.
void ParseCommandLine(const char* text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments) {
    if (rule.WalksCharacters())
        ParseCounted(text, static_cast<unsigned>(std::strlen(text)), rule, arguments);
    else
        ReadArguments(TerminatedBytes{text}, 16, arguments);
}

} // namespace di::detail
