// ditool's option parser and the number and byte parsers every subcommand
// shares.
#include "Tool.h"

#include "HexDigit.h"
#include "Platform.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace ditool {

// Gives up by throwing, as do Missing and SystemFailure, each with a type of its own that decides
// the exit code. Callers rely on the call not returning: they use what they have just checked
// without an else or a return.
void Usage(const std::string& text) {
    throw UsageError{text};
}

void Missing(const std::string& text) {
    throw NotFoundError{text};
}

void SystemFailure(const std::string& text) {
    throw SystemError{text};
}

namespace {

// State of the whole process, as is outputStreamed below. Both start false, and the functions here
// can set them but not clear them.
bool jsonWanted = false;
bool outputStreamed = false;

} // namespace

void WantJson() {
    jsonWanted = true;
}

bool JsonWanted() {
    return jsonWanted;
}

void OutputStreamed() {
    outputStreamed = true;
}

bool OutputWasStreamed() {
    return outputStreamed;
}

// Built at the first call and shared by all callers through the reference. It starts as an object,
// so a command may add keys one at a time, as RunUrl does, or assign a whole document, as RunOs
// does.
nlohmann::json& Json() {
    static nlohmann::json document = nlohmann::json::object();
    return document;
}

// Returns the code instead of throwing, so the command can end by the normal path and what it has
// already written stays. OneLine keeps a system text with line breaks on one line of stderr.
int FailureAfterOutput(const char* command, const std::string& text) {
    std::cerr << "ditool " << command << ": " << OneLine(text) << std::endl;
    return 1;
}

// The pointer is tested before it is read, so null and "" both give the fallback. The fallback
// itself must not be null, since a std::string is built from it.
std::string TextOr(const char* text, const char* fallback) {
    return text && *text ? text : fallback;
}

Arguments::Arguments(const std::vector<std::string>& args,
                     const std::vector<OptionDef>& definitions) {
    // Set by the first bare "--", which is itself dropped; a second one is then an operand like
    // any other.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option needs "--" and at least one more character. The empty text, "-" and "-x" are
        // therefore operands.
        if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (!optionsEnded && arg == "--")
                optionsEnded = true;
            else
                operands_.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        // For "--dir=x" equals is 5, so 3 characters from index 2 give "dir". Without '=' the
        // count stays npos and takes the rest of the argument.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionDef* option = nullptr;
        for (const OptionDef& candidate : definitions)
            if (name == candidate.name)
                option = &candidate;
        if (!option)
            Usage("unknown option --" + name);
        // Looks in the options stored so far, so this has to come before the emplace_back below,
        // or each option would find itself.
        if (Has(option->name))
            Usage("option --" + name + " is given twice");
        std::string value;
        // A value after '=' may be empty. Otherwise the next argument is taken whatever it looks
        // like, even when it begins with "--", and ++i keeps the loop from reading it a second
        // time.
        if (option->takesValue) {
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                Usage("option --" + name + " needs a value");
        } else if (equals != std::string::npos) {
            Usage("option --" + name + " takes no value");
        }
        // An option without a value is stored with an empty one, which is enough for Has to find
        // it.
        options_.emplace_back(name, value);
    }
}

bool Arguments::Has(const char* name) const {
    for (const auto& option : options_)
        if (option.first == name)
            return true;
    return false;
}

// The fallback stands in for an absent option, not for an empty value: "--dir=" returns the empty
// text. Callers that cannot use one check for it themselves.
std::string Arguments::Value(const char* name, const std::string& fallback) const {
    for (const auto& option : options_)
        if (option.first == name)
            return option.second;
    return fallback;
}

void Arguments::ExpectOperands(unsigned least, unsigned most, const char* what) const {
    if (operands_.size() < least)
        Usage(std::string("missing ") + what);
    // operands_[most] is the first operand too many; it exists because the size is greater than
    // most.
    if (operands_.size() > most)
        Usage("unexpected argument '" + operands_[most] + "'");
}

namespace {

/// "a what" or "an what", by the sound of its first letter.
std::string WithArticle(const char* what) {
    const char first = what[0];
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    return std::string(vowel ? "an " : "a ") + what;
}

// Shared by ParseNumber and ParseNumber64, which differ in the limit they pass as most.
unsigned long long ParseUpTo(const std::string& text, const char* what, unsigned long long most) {
    // "0x" alone is too short to count as hexadecimal and then fails the decimal check on its x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // strtoull would accept leading blanks and a sign and turn "-1" into a huge number, so
    // anything but digits is refused first.
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        Usage("'" + text + "' is not a valid " + what);
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one. The errno test is needed besides the limit: on overflow the result
    // is the largest 64-bit value, which passes when most is ~0. The explicit base makes "010"
    // ten, not an octal eight.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE || value > most)
        Usage("'" + text + "' is too large for " + WithArticle(what) + " (at most " +
              std::to_string(most) + ")");
    return value;
}

} // namespace

unsigned long ParseNumber(const std::string& text, const char* what) {
    return static_cast<unsigned long>(ParseUpTo(text, what, 0xFFFFFFFFull));
}

unsigned long long ParseNumber64(const std::string& text, const char* what) {
    return ParseUpTo(text, what, ~0ull);
}

std::string ParseHex(const std::string& text) {
    std::string bytes;
    // The first digit of a pair waiting for its second, or -1 between pairs. For "4a" it holds 4,
    // and the a then completes the byte 4 * 16 + 10 = 74.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // Blanks may separate bytes but not split one: "4a 4b" is two bytes, "4 a" is refused.
            if (high >= 0)
                Usage("'" + text + "' is not hexadecimal bytes (an odd digit before a blank)");
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0)
            Usage("'" + text + "' is not hexadecimal bytes");
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    if (high >= 0)
        Usage("'" + text + "' is not hexadecimal bytes (an odd number of digits)");
    return bytes;
}

std::string FormatHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Read as unsigned char because a negative char would give a negative index into digits. The
    // byte 0x0f becomes "0f", so each byte takes two digits.
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string Hex8(unsigned long value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    // Goes from the highest of the eight digits to the lowest and keeps leading zeros: 5 gives
    // 0x00000005.
    for (int shift = 28; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

namespace {

/// The length of the Unicode line break (U+0085, U+2028, U+2029) at text[at]
/// in UTF-8 (2 or 3 bytes), else 0; its escape in name.
std::size_t LineBreakAt(const std::string& text, std::size_t at, const char** name = nullptr) {
    // The code page is asked for once and the answer kept for the rest of the process.
    static const bool utf8 = TextsAreUtf8();
    if (!utf8)
        return 0; // in a double-byte code page these bytes are other characters
    // Reads 0 past the end, so a sequence cut short at the end of the text matches nothing and no
    // index runs over.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    if (byte(at) == 0xC2 && byte(at + 1) == 0x85) {
        if (name)
            *name = "\\u0085";
        return 2;
    }
    if (byte(at) == 0xE2 && byte(at + 1) == 0x80 &&
        (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
        if (name)
            *name = byte(at + 2) == 0xA8 ? "\\u2028" : "\\u2029";
        return 3;
    }
    return 0;
}

} // namespace

// Each CR and each LF becomes a blank of its own, so a CR LF inside the text leaves two blanks; at
// the end they are cut off with the others.
std::string OneLine(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t lineBreak = LineBreakAt(text, i);
        if (lineBreak) {
            line += ' ';
            // Skips the rest of the sequence; the loop's own ++i accounts for its last byte.
            i += lineBreak - 1;
        } else {
            line += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
        }
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

std::string Shown(const std::string& text, const char* extra, bool always) {
    // The test for an empty text has to come before front() and back(), which need at least one
    // character.
    bool quote = always || text.empty() || text.front() == ' ' || text.back() == ' ' ||
                 text.front() == '"' || text.find(" = ") != std::string::npos ||
                 text.find_first_of(extra) != std::string::npos;
    for (std::size_t i = 0; i < text.size() && !quote; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || LineBreakAt(text, i))
            quote = true;
    }
    // An unquoted text is returned untouched, backslashes included: C:\ann stays C:\ann, while a
    // quoted text has each backslash doubled.
    if (!quote)
        return text;
    static const char digits[] = "0123456789abcdef";
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* name = nullptr;
        // Looked for before the switch, whose default case would copy these bytes one by one as
        // they are.
        if (const std::size_t lineBreak = LineBreakAt(text, i, &name)) {
            shown += name;
            i += lineBreak - 1;
            continue;
        }
        switch (c) {
        case '"':
            shown += "\\\"";
            break;
        case '\\':
            shown += "\\\\";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\r':
            shown += "\\r";
            break;
        case '\t':
            shown += "\\t";
            break;
        default:
            // Control characters without a short form become \x and two digits, 0x1b giving \x1b.
            // Bytes from 0x80 up are copied, so other UTF-8 characters stay whole.
            if (c < 0x20 || c == 0x7f) {
                shown += "\\x";
                shown += digits[c >> 4];
                shown += digits[c & 0xF];
            } else {
                shown += static_cast<char>(c);
            }
        }
    }
    return shown + '"';
}

// Quotes for fewer reasons than Shown: blanks at the ends, a leading quote or " = " leave the line
// as it is. Once it must be quoted, the last argument makes Shown do so in any case.
std::string ShownLine(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7f || LineBreakAt(line, i))
            return Shown(line, "", true);
    }
    return line;
}

// An empty item bypasses Shown, which would put a pair of quotes between the brackets. An item
// such as a] comes out as ["a]"], so its own bracket is not taken for the closing one.
std::string Bracketed(const std::string& item) {
    return "[" + (item.empty() ? std::string() : Shown(item, "[]")) + "]";
}

void Line(std::ostream& out, unsigned width, const char* label, const std::string& value) {
    std::string padded = label;
    padded += ':';
    if (value.empty()) {
        out << padded << '\n';
        return;
    }
    // The label and its colon must be shorter than width: resize pads a short text but would cut a
    // long one.
    padded.resize(width, ' ');
    out << padded << value << '\n';
}

} // namespace ditool
