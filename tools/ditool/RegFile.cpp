// The .reg file reader and writer (see RegFile.h). The reader takes the file
// as hostile: every line is checked whole before the next, every length is
// bounded by the file's, and one malformed line refuses the whole file.
#include "RegFile.h"

#include "HexDigit.h"

#include <algorithm>

namespace ditool::regfile {

namespace {

// Turns the bytes of a .reg file into keys with their values, and such keys back into bytes. For
// reading, Lines settles encoding and header and hands over UTF-8 lines with their numbering kept;
// Parse walks them, gives values to the key read last and passes what follows the = to Data. For
// writing, CheckWritable goes over the keys first, then Write builds the text in UTF-8 and
// converts it at the end. The two UTF converters double as tests for well-formed text. Failures
// leave as ParseError or WriteError, so no half result is returned.
const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";

/// The decoder of files in a Unicode encoding, and of Parse(bytes).
const AnsiDecoder kUtf8 = Utf8Only;

// Does not return, and callers build on that: Quoted has no return after its last Fail, and Data
// leaves colon unset in the branch that calls it.
[[noreturn]] void Fail(unsigned line, const std::string& text) {
    throw ParseError{line, text};
}

// Data of these types is converted between the file's encoding and UTF-8; other types pass as raw
// bytes. Data and Write both ask here, so that what one converts the other converts back.
bool IsText(unsigned long type) {
    return type == kSz || type == kExpandSz || type == kMultiSz;
}

// CR and LF do not count as blank, so a CR inside a key line survives Trimmed and reaches the
// check in Parse.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

/// The raw lines of text (split at LF, a CR before it dropped).
template <typename Text> std::vector<Text> Split(const Text& text) {
    std::vector<Text> lines;
    std::size_t at = 0;
    // With <= the end of the text is visited too: "a\n" gives "a" and an empty line, and empty
    // text gives one empty line. Lines needs that, as it takes an empty wide to mean that the file
    // is not UTF-16.
    while (at <= text.size()) {
        std::size_t end = text.find(typename Text::value_type('\n'), at);
        if (end == Text::npos)
            end = text.size();
        Text line = text.substr(at, end - at);
        // One CR at most is dropped; a second one before the LF stays in the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

/// The file's text as UTF-8 lines, whether it is version 5, and the decoder
/// of its text types' REGEDIT4 data: a file with a byte-order mark is Unicode
/// (UTF-16LE or UTF-8), one without is read line by line through decode.
std::vector<std::string> Lines(const std::string& bytes, const AnsiDecoder& decode, bool& version5,
                               const AnsiDecoder*& dataDecode) {
    std::vector<std::string> lines;
    std::vector<std::u16string> wide;
    // The address matters as well as the function: it is compared with &kUtf8 to choose the error
    // text.
    const AnsiDecoder* lineDecode = &decode;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0)
            Fail(1, "the file is UTF-16 with an odd number of bytes");
        std::u16string units;
        units.reserve(bytes.size() / 2 - 1);
        // Starts behind the mark and takes the low byte first, so 41 00 becomes 0x0041. The casts
        // keep a byte such as 0xE9 from being sign-extended into the other half of the unit.
        for (std::size_t i = 2; i < bytes.size(); i += 2)
            units += char16_t(static_cast<unsigned char>(bytes[i]) |
                              static_cast<unsigned char>(bytes[i + 1]) << 8);
        wide = Split(units);
        lineDecode = &kUtf8;
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        lines = Split(bytes.substr(3));
        lineDecode = &kUtf8;
    } else {
        lines = Split(bytes);
    }
    // A pointer, not a copy: it refers to kUtf8 or to the caller's decode, both of which outlive
    // Parse's use of it.
    dataDecode = lineDecode;
    const std::size_t count = wide.empty() ? lines.size() : wide.size();
    // The header is ASCII in every encoding; find it before decoding.
    const auto header = [&](std::size_t i) {
        std::string ascii;
        if (wide.empty())
            return Trimmed(lines[i]);
        // A unit outside ASCII becomes ?, so that a line holding one cannot match either header.
        for (char16_t unit : wide[i])
            ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
        return Trimmed(ascii);
    };
    std::size_t first = 0;
    // Blank lines may stand before the header. If there is nothing else, first reaches count, head
    // stays empty and the match below fails.
    while (first < count && header(first).empty())
        ++first;
    const std::string head = first < count ? header(first) : std::string();
    if (head == kHeader5)
        version5 = true;
    else if (head == kHeader4)
        version5 = false;
    else
        Fail(static_cast<unsigned>(first < count - 1 ? first + 1 : 1),
             std::string("not a registry file: the first line must be \"") + kHeader5 + "\" or \"" +
                 kHeader4 + "\"");
    // From here on lines is the result for both kinds of file; sized to count, its index i means
    // the same file line as in wide.
    if (!wide.empty())
        lines.assign(count, std::string());
    // the header goes; the other lines keep their numbers
    for (std::size_t i = first + 1; i < count; ++i) {
        const unsigned number = static_cast<unsigned>(i + 1);
        std::string text;
        if (!wide.empty()) {
            if (!Utf16ToUtf8(wide[i], text))
                Fail(number, "the line is not well-formed UTF-16 (an unpaired surrogate)");
        } else if (lines[i].find('\0') == std::string::npos) {
            std::u16string ignored;
            if (!(*lineDecode)(lines[i], text) || !Utf8ToUtf16(text, ignored))
                Fail(number, lineDecode == &kUtf8 ? "the line is not well-formed UTF-8"
                                                  : "the line is not text of the file's code page");
        } else {
            text = lines[i];
        }
        if (text.find('\0') != std::string::npos)
            Fail(number, "the line holds a NUL character");
        lines[i] = std::move(text);
    }
    // Emptied rather than erased, so that index + 1 in Parse is still the line number in the file.
    // Parse passes over empty lines.
    for (std::size_t i = 0; i <= first && i < count; ++i)
        lines[i].clear();
    return lines;
}

/// A quoted text at text[at] (at the opening quote), with \\ and \" (and
/// \n, \r, \0 as Wine writes them) unescaped; at ends after the closing quote.
std::string Quoted(const std::string& text, std::size_t& at, unsigned line) {
    std::string result;
    // Starts behind the opening quote. For "a\"b" =1 the result is a"b, and at stops at the blank
    // before the =, leaving the caller to judge what follows.
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return result;
        }
        if (c != '\\') {
            result += c;
            continue;
        }
        // Moves on to the escaped character. A backslash at the very end leaves the loop and is
        // reported as a missing closing quote.
        if (++at == text.size())
            break;
        switch (text[at]) {
        case '\\':
            result += '\\';
            break;
        case '"':
            result += '"';
            break;
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case '0':
            result += '\0';
            break;
        default:
            Fail(line, std::string("unknown escape \\") + text[at] + " in a quoted text");
        }
    }
    Fail(line, "a quoted text has no closing quote");
}

/// Bytes written as hexadecimal pairs separated by commas (blanks allowed).
std::string HexBytes(const std::string& text, unsigned line) {
    std::string bytes;
    std::size_t at = 0;
    const std::size_t end = text.size();
    while (at < end) {
        while (at < end && IsBlank(text[at]))
            ++at;
        if (at == end)
            break;
        const int high = HexDigit(text[at]);
        // low is -1 at the end of the text as well as before a character that is no digit. A
        // single digit then counts as a whole byte: "1,a" gives 01 0a.
        const int low = at + 1 < end ? HexDigit(text[at + 1]) : -1;
        if (high < 0)
            Fail(line, "'" + text.substr(at, 1) + "' where a hexadecimal byte belongs");
        if (low < 0) {
            bytes += static_cast<char>(high);
            at += 1;
        } else {
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
        }
        while (at < end && IsBlank(text[at]))
            ++at;
        if (at == end)
            break;
        if (text[at] != ',')
            Fail(line, "hexadecimal bytes must be separated by commas");
        // The text may end after a comma, so a trailing one is accepted; two in a row fail at the
        // digit test above. Empty text gives no bytes.
        ++at;
    }
    return bytes;
}

/// The data text of a value ("..." , -, dword:..., hex...:...) as the value.
void Data(const std::string& text, bool version5, const AnsiDecoder& decode, unsigned line,
          FileValue& value) {
    if (text == "-") {
        // type and bytes keep their defaults here, so deleted has to be looked at before them, as
        // Write does.
        value.deleted = true;
        return;
    }
    if (!text.empty() && text[0] == '"') {
        std::size_t at = 0;
        const std::string content = Quoted(text, at, line);
        if (!Trimmed(text.substr(at)).empty())
            Fail(line, "text after the closing quote of a value");
        value.type = kSz;
        // The quoted form leaves out the final NUL of the data, so it is added here: "ab" becomes
        // three bytes. Write takes it off again.
        value.bytes = content + '\0';
        return;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        const std::string digits = Trimmed(text.substr(6));
        // Eight digits fill 32 bits, so the shifts below lose nothing.
        if (digits.empty() || digits.size() > 8)
            Fail(line, "a dword must have 1 to 8 hexadecimal digits");
        unsigned long number = 0;
        for (char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0)
                Fail(line, "'" + digits + "' is not a hexadecimal dword");
            number = number << 4 | static_cast<unsigned>(digit);
        }
        value.type = kDword;
        // Low byte first, as the registry keeps a REG_DWORD: dword:1a becomes 1a 00 00 00.
        for (int i = 0; i < 4; ++i)
            value.bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
        return;
    }
    std::size_t colon;
    if (text.compare(0, 4, "hex:") == 0) {
        value.type = kBinary;
        colon = 3;
    } else if (text.compare(0, 4, "hex(") == 0) {
        const std::size_t close = text.find(')');
        // The digits begin at index 4, so close == 4 means none and close > 12 more than eight. In
        // hex(2): close is 5 and colon becomes 6.
        if (close == std::string::npos || close == 4 || close > 12 || close + 1 >= text.size() ||
            text[close + 1] != ':')
            Fail(line, "a hex(N): type is malformed");
        unsigned long type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                Fail(line, "a hex(N): type is not hexadecimal");
            type = type << 4 | static_cast<unsigned>(digit);
        }
        value.type = type;
        colon = close + 1;
    } else {
        Fail(line, "a value's data must be a quoted text, -, dword: or hex");
    }
    const std::string raw = HexBytes(text.substr(colon + 1), line);
    // A dword given as hex(4) ends here too, with whatever length it has.
    if (!IsText(value.type)) {
        value.bytes = raw;
        return;
    }
    if (!version5) {
        // REGEDIT4 writes them in the file's code page: each text between
        // the NULs is decoded as a line is.
        std::size_t at = 0;
        // Runs once more than there are NULs, since the piece after the last one is handled even
        // when empty. 61 00 62 00 00 passes as a, b and two empty pieces, and comes out as a, NUL,
        // b, NUL, NUL: the number of NULs is kept.
        for (;;) {
            const std::size_t nul = std::min(raw.find('\0', at), raw.size());
            std::string piece;
            std::u16string ignored;
            if (!decode(raw.substr(at, nul - at), piece) || !Utf8ToUtf16(piece, ignored) ||
                piece.find('\0') != std::string::npos)
                Fail(line, &decode == &kUtf8
                               ? "the data of a text type is not well-formed UTF-8"
                               : "the data of a text type is not text of the file's code page");
            value.bytes += piece;
            if (nul == raw.size())
                return;
            value.bytes += '\0';
            at = nul + 1;
        }
    }
    // Version 5 writes the text types' bytes in UTF-16LE.
    if (raw.size() % 2 != 0)
        Fail(line, "the UTF-16 data of a text type has an odd number of bytes");
    std::u16string units;
    for (std::size_t i = 0; i < raw.size(); i += 2)
        units += char16_t(static_cast<unsigned char>(raw[i]) |
                          static_cast<unsigned char>(raw[i + 1]) << 8);
    // No NUL is added, unlike for a quoted text: data that lacks its final NUL in the file lacks
    // it in the value too.
    if (!Utf16ToUtf8(units, value.bytes))
        Fail(line, "the UTF-16 data of a text type has an unpaired surrogate");
}

// Low byte first, the order in which Lines and Data put units together.
void Append16(std::string& out, char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

const char kDigits[] = "0123456789abcdef";

/// The length of UTF-8 text in UTF-16 units, as the system measures a line.
std::size_t Units(const std::string& text) {
    std::size_t units = 0;
    // Continuation bytes count nothing, a lead byte from F0 up counts 2 for its surrogate pair,
    // and other bytes count 1. This holds for well-formed text, which CheckWritable has made sure
    // of.
    for (unsigned char c : text)
        units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    return units;
}

/// name=hex...: bytes, wrapped as the system's export wraps them: after the
/// comma that makes the line 77 UTF-16 units or more, with a backslash, the
/// next line going on after two blanks.
void WriteHex(std::string& out, const std::string& prefix, const std::string& bytes) {
    out += prefix;
    std::size_t length = Units(prefix);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
        if (i + 1 < bytes.size()) {
            out += ',';
            length += 3;
            // The prefix "a"=hex: has 8 units and each byte with its comma adds 3, so the 23rd
            // byte reaches 8 + 69 = 77 and the line breaks. Later lines start at 2 and break after
            // 25 bytes, at 2 + 75 = 77. The last byte has no comma and cannot cause a break; a
            // backslash there would have no rest to go on with, which Parse refuses.
            if (length >= 77) {
                out += "\\\r\n  ";
                length = 2;
            }
        }
    }
    out += "\r\n";
}

// The counterpart of Quoted, which needs a case for each escape made here. Line breaks have to be
// escaped because Split would cut the name or text in two.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0"; // in a text's data; read back by Quoted
        else if (c == '\\' || c == '"')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

/// True for a REG_SZ that a quoted text gives back exactly: one final NUL,
/// no other, and no control character (which not every reader takes).
bool QuotedFits(const std::string& bytes) {
    // Data without a final NUL, or with no bytes, has to go out as hex(1): read back from quotes
    // it would have gained a NUL.
    if (bytes.empty() || bytes.back() != '\0')
        return false;
    // Leaves out the last byte, the one NUL allowed. An inner NUL is below 0x20 and refused here,
    // as are tabs and line breaks.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7f)
            return false;
    std::u16string ignored;
    return Utf8ToUtf16(bytes, ignored);
}

/// The text types' data for version 5: UTF-16LE (the text well-formed).
std::string Utf16Bytes(const std::string& bytes) {
    std::u16string units;
    // The result is not looked at: malformed text would leave units empty. Write therefore runs
    // CheckWritable before the first call.
    Utf8ToUtf16(bytes, units);
    std::string out;
    for (char16_t unit : units)
        Append16(out, unit);
    return out;
}

bool WellFormed(const std::string& text) {
    std::u16string ignored;
    return Utf8ToUtf16(text, ignored);
}

/// Throws WriteError for a key, or a value of it, that the file cannot carry
/// as it is: Parse would read another key or value, or none, in its place.
void CheckWritable(const FileKey& key) {
    // Throws, so the first rule broken is the one reported, and later checks may build on earlier
    // ones: key.path[0] below needs a path that is not empty.
    const auto refuse = [&key](const char* text) { throw WriteError{key.path, "", false, text}; };
    if (Trimmed(key.path).empty())
        refuse("a key path cannot be empty or blank");
    if (key.path.find_first_of("\r\n") != std::string::npos)
        refuse("a key path cannot hold a line break (CR or LF)");
    if (key.path.find('\0') != std::string::npos)
        refuse("a key path cannot hold a NUL");
    // A key to be deleted may begin with -: the path -x is written as [--x], and Parse takes off
    // one - only.
    if (!key.deleted && key.path[0] == '-')
        refuse("a key path cannot begin with - (the file would name a key to delete)");
    if (!WellFormed(key.path))
        refuse("a key path is not well-formed UTF-8");
    if (key.deleted && !key.values.empty())
        refuse("a key to be deleted cannot carry values");
    for (const FileValue& value : key.values) {
        const auto refuseValue = [&](const char* text) {
            throw WriteError{key.path, value.name, true, text};
        };
        if (value.name.find('\0') != std::string::npos)
            refuseValue("a value name cannot hold a NUL");
        if (!WellFormed(value.name))
            refuseValue("a value name is not well-formed UTF-8");
        // A deleted value is written without its data and other types go out byte for byte, so
        // neither has to be UTF-8.
        if (!value.deleted && IsText(value.type) && !WellFormed(value.bytes))
            refuseValue("the data of a text type is not well-formed UTF-8");
    }
}

} // namespace

bool Utf8ToUtf16(const std::string& text, std::u16string& out) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned long code;
        std::size_t length;
        // C0 and C1 could begin only overlong forms, and F5 and up would pass 10FFFF, so they are
        // refused as lead bytes, as is a continuation byte standing alone.
        if (c < 0x80)
            code = c, length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            code = c & 0x1F, length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            code = c & 0x0F, length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            code = c & 0x07, length = 4;
        else
            return false;
        // Comes before text[i + k] is read; a character cut off by the end of the text is
        // malformed.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Refuses forms longer than needed, such as E0 80 80 for 0, and surrogates coded as
        // characters, such as ED A0 80 for D800.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            // F0 9F 98 80 gives code 1F600. Less 10000 that is F600, whose upper ten bits 3D and
            // lower ten bits 200 make the pair D83D DE00.
            code -= 0x10000;
            result += char16_t(0xD800 + (code >> 10));
            result += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            result += char16_t(code);
        }
        i += length;
    }
    out = std::move(result);
    return true;
}

bool Utf16ToUtf8(const std::u16string& text, std::string& out) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned long code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The length is tested first, so that text[i + 1] exists when it is compared. D83D
            // DE00 gives 10000 + F400 + 200 = 1F600, and the ++i below steps over the second half.
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        // Picks the shortest form for the value, as Utf8ToUtf16 refuses longer ones: E9 becomes C3
        // A9.
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | code >> 6);
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | code >> 12);
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | code >> 18);
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    out = std::move(result);
    return true;
}

bool Utf8Only(const std::string& ansi, std::string& utf8) {
    std::u16string ignored;
    if (!Utf8ToUtf16(ansi, ignored))
        return false;
    utf8 = ansi;
    return true;
}

std::vector<FileKey> Parse(const std::string& bytes) {
    // Passes kUtf8 itself, not a new wrapper of Utf8Only, because the error texts know it by its
    // address.
    return Parse(bytes, kUtf8);
}

std::vector<FileKey> Parse(const std::string& bytes, const AnsiDecoder& decode) {
    // Tested before anything is split or copied, so the size also bounds the memory used below.
    if (bytes.size() > kMaxFileSize)
        Fail(1, "the file is larger than 64 MiB");
    bool version5 = true;
    const AnsiDecoder* dataDecode = nullptr;
    const std::vector<std::string> lines = Lines(bytes, decode, version5, dataDecode);
    std::vector<FileKey> keys;
    // The loop that joins continued lines moves index as well, so lines it has taken are not read
    // again as lines of their own.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const unsigned number = static_cast<unsigned>(index + 1);
        const std::string line = Trimmed(lines[index]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Also keeps the substr below in range: a lone [ fails here, so the line has at least
            // two characters afterwards.
            if (line.back() != ']')
                Fail(number, "a key line must end with ]");
            FileKey key;
            key.line = number;
            key.path = line.substr(1, line.size() - 2);
            if (!key.path.empty() && key.path[0] == '-') {
                key.deleted = true;
                key.path.erase(0, 1);
            }
            if (Trimmed(key.path).empty())
                Fail(number, "a key line names no key");
            if (key.path.find_first_of("\r\n") != std::string::npos)
                Fail(number, "a key path cannot hold a line break (CR or LF)");
            // Value lines that follow go to keys.back(). A key named twice gives two entries in
            // file order; they are not merged.
            keys.push_back(key);
            continue;
        }
        if (line[0] != '"' && line[0] != '@')
            Fail(number, "a line must be a [key], a \"name\"=value, @=value or a ; comment");
        if (keys.empty())
            Fail(number, "a value before the first [key]");
        if (keys.back().deleted)
            Fail(number, "a value below a key that is to be deleted");
        FileValue value;
        value.line = number;
        // at has to end behind the name: at 1 after an @, behind the closing quote otherwise. The
        // name "" gives the same empty name as @.
        std::size_t at = 1;
        if (line[0] == '"') {
            at = 0;
            value.name = Quoted(line, at, number);
            // the registry's calls would take the name only up to it
            if (value.name.find('\0') != std::string::npos)
                Fail(number, "a value name cannot hold a NUL");
        }
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at == line.size() || line[at] != '=')
            Fail(number, "a value's name must be followed by =");
        std::string data = Trimmed(line.substr(at + 1));
        // hex data goes on over the lines that end with a backslash
        if (data.compare(0, 3, "hex") == 0) {
            while (!data.empty() && data.back() == '\\') {
                data.pop_back();
                if (++index == lines.size() || Trimmed(lines[index]).empty())
                    Fail(number, "a continued line is not followed by its rest");
                data += Trimmed(lines[index]);
            }
        }
        Data(data, version5, *dataDecode, number, value);
        keys.back().values.push_back(value);
    }
    return keys;
}

std::string Write(const std::vector<FileKey>& keys) {
    for (const FileKey& key : keys)
        CheckWritable(key);
    std::string text = std::string(kHeader5) + "\r\n\r\n";
    for (const FileKey& key : keys) {
        text += "[" + std::string(key.deleted ? "-" : "") + key.path + "]\r\n";
        for (const FileValue& value : key.values) {
            const std::string name = value.name.empty() ? "@" : "\"" + Escaped(value.name) + "\"";
            if (value.deleted) {
                text += name + "=-\r\n";
            } else if (value.type == kSz && QuotedFits(value.bytes)) {
                text += name + "=\"" + Escaped(value.bytes.substr(0, value.bytes.size() - 1)) +
                        "\"\r\n";
            } else if (value.type == kDword && value.bytes.size() == 4) {
                std::string digits;
                // Highest byte first, the reverse of the stored order: 1a 00 00 00 becomes
                // 0000001a. A dword of another length takes the hex(4) form below, which keeps its
                // bytes as they are.
                for (int i = 3; i >= 0; --i) {
                    const unsigned char byte = static_cast<unsigned char>(value.bytes[i]);
                    digits += kDigits[byte >> 4];
                    digits += kDigits[byte & 0xF];
                }
                text += name + "=dword:" + digits + "\r\n";
            } else if (value.type == kBinary) {
                WriteHex(text, name + "=hex:", value.bytes);
            } else {
                std::string type;
                // Skips leading zeros, while shift == 0 makes type 0 come out as one digit: type 7
                // gives hex(7) and type 16 gives hex(10).
                for (int shift = 28; shift >= 0; shift -= 4)
                    if ((value.type >> shift) != 0 || shift == 0)
                        type += kDigits[(value.type >> shift) & 0xF];
                // Has to agree with the header written above: under version 5 Data reads text
                // types as UTF-16LE and the others as raw bytes.
                WriteHex(text, name + "=hex(" + type + "):",
                         IsText(value.type) ? Utf16Bytes(value.bytes) : value.bytes);
            }
        }
        text += "\r\n";
    }
    // The mark is put in front as two finished bytes, outside the conversion; Lines looks for
    // exactly these before it reads the header.
    return "\xFF\xFE" + Utf16Bytes(text);
}

} // namespace ditool::regfile
