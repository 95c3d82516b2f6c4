// Fuzz target: DICommandLine. The whole input is parsed as a command line
// (parse, rebuild, reparse); then its lines, taken as raw arguments with any
// bytes, are written with QuotedCommandLine and read back the way
// CommandLineToArgvW and the C runtime read a command line, which must give
// exactly those arguments again. The same arguments for a batch file must
// come back the way cmd.exe reads them (%~1, %~2, ...), with nothing of the
// line left for cmd.exe to take as commands, or be refused for a character
// that cmd.exe cannot take literally, or for a line longer than cmd.exe
// reads. Argument 0 is also written in the forms the system resolves to
// the same batch file. Every check runs twice: under UTF-8 (the public
// class natively) and under a double-byte code page (932's lead bytes,
// through the internal syntax), where the second byte of a character may
// be a backslash and must never be read as one.
#include "FuzzInput.h"

#include "di/DICommandLine.h"
#include "di/DICommandLineE.h"
#include "internal/CommandLineSyntax.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsShiftJisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The characters of a text as the system converts it: under code page 932 a
// lead byte and the byte after it (0x40 and above) are one character; a
// lead byte alone is a character of its own. Under UTF-8 bytes will do: no
// byte of a multi-byte character is ASCII.
std::vector<std::string> CharactersOf(const char* line, bool shiftJis) {
    std::vector<std::string> chars;
    const std::size_t n = std::strlen(line);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        std::size_t length = 1;
        if (shiftJis && IsShiftJisLead(c) && i + 1 < n &&
            static_cast<unsigned char>(line[i + 1]) >= 0x40)
            length = 2;
        chars.emplace_back(line + i, length);
        i += length;
    }
    return chars;
}

// How Windows splits a command line (CommandLineToArgvW, the C runtime):
// argument 0 runs to the next quote when it starts with one, else to the
// first blank, with no escapes; in the others, 2n backslashes before a quote
// are n backslashes and the quote opens or closes quoting, 2n+1 are n and a
// literal quote, other backslashes are literal, and "" inside quotes is a
// literal quote. The text ends at its first NUL, as a C string does. It
// reads characters, so a double-byte character is never a backslash.
std::vector<std::string> WindowsSplit(const char* text, bool shiftJis) {
    const std::vector<std::string> line = CharactersOf(text, shiftJis);
    auto is = [&](std::size_t i, char c) { return line[i].size() == 1 && line[i][0] == c; };
    auto blank = [&](std::size_t i) { return is(i, ' ') || is(i, '\t'); };
    std::vector<std::string> args;
    const std::size_t n = line.size();
    std::size_t i = 0;
    if (n == 0)
        return args;
    std::string program;
    if (is(0, '"')) {
        for (i = 1; i < n && !is(i, '"'); ++i)
            program += line[i];
        if (i < n)
            ++i;
    } else {
        for (; i < n && !blank(i); ++i)
            program += line[i];
    }
    args.push_back(program);
    for (;;) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(i))) {
            if (is(i, '\\')) {
                std::size_t slashes = 0;
                while (i < n && is(i, '\\')) {
                    ++slashes;
                    ++i;
                }
                if (i < n && is(i, '"')) {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (is(i, '"')) {
                if (quoted && i + 1 < n && is(i + 1, '"')) {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

bool Has(const RWCString& s, char c) {
    return std::memchr(s.data(), c, s.length()) != nullptr;
}

bool EndsWith(const std::string& name, const std::string& suffix) {
    if (name.size() < suffix.size())
        return false;
    for (std::size_t k = 0; k < suffix.size(); ++k) {
        char c = name[name.size() - suffix.size() + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[k])
            return false;
    }
    return true;
}

// A program name that Windows runs through cmd.exe: the name it resolves
// to (segments split at / and \, . dropped, .. taking the one before it
// away, trailing dots and blanks gone, a final ::$DATA naming the default
// stream) ends in .bat or .cmd in any case.
bool NamesBatchFile(const std::string& program, bool shiftJis) {
    std::vector<std::string> resolved;
    std::string segment;
    const std::vector<std::string> chars = CharactersOf((program + "/").c_str(), shiftJis);
    for (const std::string& c : chars) {
        if (c != "/" && c != "\\") {
            segment += c;
            continue;
        }
        if (segment == "..") {
            if (!resolved.empty())
                resolved.pop_back();
        } else if (segment != ".") {
            while (!segment.empty() && (segment.back() == '.' || IsBlank(segment.back())))
                segment.pop_back();
            if (!segment.empty())
                resolved.push_back(segment);
        }
        segment.clear();
    }
    if (resolved.empty())
        return false;
    std::string name = resolved.back();
    if (EndsWith(name, "::$data")) {
        name.resize(name.size() - 7);
        while (!name.empty() && (name.back() == '.' || IsBlank(name.back())))
            name.pop_back();
    }
    return EndsWith(name, ".bat") || EndsWith(name, ".cmd");
}

// The UTF-16 units of a text: under 932 one a character; under UTF-8 one a
// sequence of up to three bytes, two for four, one for each byte of a
// malformed sequence (at most as many as bytes, so counting by lead bytes
// of well-formed text gives a lower bound to compare with).
std::size_t Utf16Units(const std::string& text, bool shiftJis) {
    if (shiftJis)
        return CharactersOf(text.c_str(), true).size();
    std::size_t units = 0;
    for (unsigned char c : text)
        units += (c & 0xC0) != 0x80 ? 1 : 0;
    return units;
}

// Whether text holds a 932 lead byte without its second byte.
bool HasLoneLead(const RWCString& text) {
    for (const std::string& c : CharactersOf(text.data(), true))
        if (c.size() == 1 && IsShiftJisLead(static_cast<unsigned char>(c[0])))
            return true;
    return false;
}

// What cmd.exe cannot be given literally, even between quotes.
bool CmdCannotTake(const RWCString& s) {
    for (unsigned i = 0; i < s.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '%' || c == '!' || c == '"' || (c < 0x20 && c != '\t'))
            return true;
    }
    return false;
}

// How cmd.exe reads a batch file's line: each '"' flips quoting; outside
// quotes blanks , ; = separate arguments and & | < > ^ ( ) act, so the line
// must hold none of those there; argument n is read back as %~n, its outer
// quotes gone. '%' and '!' act even inside quotes.
void CheckBatchQuoting(const DICommandLine& line, const RWCString& quoted,
                       const std::string& what) {
    const std::string shown = what + " -> " + difuzz::Shown(quoted);
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false, inToken = false;
    for (unsigned i = 0; i < quoted.length(); ++i) {
        const char c = quoted[i];
        DIFUZZ_CHECK(c != '%' && c != '!' && c != '\n' && c != '\r', shown);
        if (c == '"') {
            inQuotes = !inQuotes;
            inToken = true;
            token += c;
        } else if (!inQuotes && (IsBlank(c) || c == ',' || c == ';' || c == '=')) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            DIFUZZ_CHECK(inQuotes || std::strchr("&|<>^()@", c) == nullptr, shown);
            token += c;
            inToken = true;
        }
    }
    DIFUZZ_CHECK(!inQuotes, shown);
    if (inToken)
        tokens.push_back(token);
    DIFUZZ_CHECK(tokens.size() == line.Arguments(), shown);
    // The program name may stand unquoted when it is plain, so that the line
    // does not begin with a quote; everything else is quoted.
    const std::string& program = line[0].std();
    bool plain = !program.empty() && program[0] != ':';
    for (char c : program)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("\\:._-", c));
    DIFUZZ_CHECK(plain == (quoted[0] != '"'), shown);
    for (unsigned i = 0; i < line.Arguments(); ++i) {
        const std::string& t = tokens[i];
        if (i == 0 && plain) {
            DIFUZZ_CHECK(t == line[0].std(), shown + " argument 0");
            continue;
        }
        DIFUZZ_CHECK(t.size() >= 2 && t.front() == '"' && t.back() == '"', shown);
        DIFUZZ_CHECK(t.substr(1, t.size() - 2) == line[i].std(),
                     shown + " argument " + std::to_string(i));
    }
}

const di::detail::CodePageRule kShiftJis = di::detail::CodePageRule::DoubleByte(&IsShiftJisLead);

// The line for these arguments: through the public class under UTF-8, through
// the internal syntax with 932's lead bytes.
RWCString Quote(const DICommandLine& line, bool shiftJis) {
    if (!shiftJis)
        return line.QuotedCommandLine();
    RWTValOrderedVector<RWCString> arguments;
    for (unsigned i = 0; i < line.Arguments(); ++i)
        arguments.append(line[i]);
    return di::detail::QuoteCommandLine(arguments, kShiftJis);
}

bool IsRefused(const DICommandLine& line, bool shiftJis) {
    try {
        Quote(line, shiftJis);
        return false;
    } catch (const DICommandLineE&) {
        return true;
    }
}

// cmd.exe reads 8191 characters of /c "line": the line may take 8189.
constexpr std::size_t kBatchLimit = 8189;

void CheckQuoting(const DICommandLine& line, const std::string& what, bool shiftJis) {
    const std::string how = what + (shiftJis ? " (932)" : "");
    const bool batch = line.Arguments() > 0 && NamesBatchFile(line[0].std(), shiftJis);
    RWCString quoted;
    try {
        quoted = Quote(line, shiftJis);
    } catch (const DICommandLineE& e) {
        // Only arguments that no command line can carry are refused, and a
        // batch line longer than cmd.exe reads (which, with every argument
        // in quotes, has more bytes than the limit).
        DIFUZZ_CHECK(e.Reason() == DICommandLineE::invalid_command_line, how);
        bool impossible = !batch && Has(line[0], '"');
        std::size_t bytes = 0;
        for (unsigned i = 0; i < line.Arguments(); ++i) {
            impossible = impossible || Has(line[i], '\0') || (batch && CmdCannotTake(line[i])) ||
                         (shiftJis && HasLoneLead(line[i]));
            bytes += line[i].length() + 3;
        }
        impossible = impossible || (batch && bytes > kBatchLimit);
        DIFUZZ_CHECK(impossible, how);
        return;
    }
    if (batch) {
        CheckBatchQuoting(line, quoted, how);
        DIFUZZ_CHECK(Utf16Units(quoted.std(), shiftJis) <= kBatchLimit, how);
        // Padded with one more argument to the limit, the line is taken;
        // one character more, and it is refused (where the count above is
        // exact: under 932, or for ASCII).
        const std::size_t units = Utf16Units(quoted.std(), shiftJis);
        bool ascii = true;
        for (unsigned i = 0; i < quoted.length(); ++i)
            ascii = ascii && static_cast<unsigned char>(quoted[i]) < 0x80;
        if ((shiftJis || ascii) && units + 3 <= kBatchLimit) {
            DICommandLine padded = line;
            padded.AppendArgument(RWCString('a', static_cast<unsigned>(kBatchLimit - units - 3)));
            DIFUZZ_CHECK(!IsRefused(padded, shiftJis), how + " padded to the limit");
            padded[padded.Arguments() - 1].append('a');
            DIFUZZ_CHECK(IsRefused(padded, shiftJis), how + " padded past the limit");
        }
        return;
    }
    const std::vector<std::string> back = WindowsSplit(quoted.data(), shiftJis);
    DIFUZZ_CHECK(back.size() == line.Arguments(), how + " -> " + difuzz::Shown(quoted));
    for (unsigned i = 0; i < line.Arguments(); ++i)
        DIFUZZ_CHECK(back[i] == line[i].std(),
                     how + " -> " + difuzz::Shown(quoted) + " argument " + std::to_string(i));
}

void CheckQuoting(const DICommandLine& line, const std::string& what) {
    CheckQuoting(line, what, false);
    CheckQuoting(line, what, true);
}

// The forms of one batch file's name that the system resolves to it.
const char* const kBatchNames[] = {
    "C:\\dir\\run.bat",       "C:\\dir\\run.bat\\.",       "C:\\dir\\run.bat/.",
    "C:\\dir\\run.bat\\.\\.", "C:\\dir\\run.bat\\sub\\..", "C:\\dir\\run.bat::$DATA",
    "C:\\dir\\RUN.CmD. .",    "C:\\\x95\x5c\\run.bat",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Parse, rebuild, reparse. The classic rebuild escapes nothing, so it
    // gives the arguments back (empty ones dropped) only when none holds a
    // quote or a backslash.
    const DICommandLine parsed(text.c_str());
    unsigned total = 0;
    bool plain = true;
    for (unsigned i = 0; i < parsed.Arguments(); ++i) {
        total += parsed[i].length();
        plain = plain && !Has(parsed[i], '"') && !Has(parsed[i], '\\');
    }
    DIFUZZ_CHECK(total <= text.size(), difuzz::Shown(RWCString(text)));
    const RWCString rebuilt = parsed;
    const DICommandLine reparsed(rebuilt.data());
    if (plain) {
        std::vector<RWCString> kept;
        for (unsigned i = 0; i < parsed.Arguments(); ++i)
            if (!parsed[i].isNull())
                kept.push_back(parsed[i]);
        DIFUZZ_CHECK(reparsed.Arguments() == kept.size(), difuzz::Shown(rebuilt));
        for (unsigned i = 0; i < kept.size(); ++i)
            DIFUZZ_CHECK(reparsed[i] == kept[i], difuzz::Shown(rebuilt));
    }
    // Parsed with 932's lead bytes, a double-byte character stays whole.
    RWTValOrderedVector<RWCString> parsedShiftJis;
    di::detail::ParseCommandLine(RWCString(text.c_str()), kShiftJis, parsedShiftJis);
    unsigned totalShiftJis = 0;
    for (unsigned i = 0; i < parsedShiftJis.entries(); ++i)
        totalShiftJis += parsedShiftJis(i).length();
    DIFUZZ_CHECK(totalShiftJis <= text.size(), difuzz::Shown(RWCString(text)));
    if (parsed.Arguments() > 0)
        CheckQuoting(parsed, difuzz::Shown(RWCString(text)));

    // The lines as raw arguments, any bytes included.
    DICommandLine raw("");
    for (const RWCString& argument : difuzz::Lines(data, size))
        raw.AppendArgument(argument);
    if (raw.Arguments() > 1)
        raw.InsertArgument(1, raw[raw.Arguments() - 1]);
    CheckQuoting(raw, difuzz::Shown(RWCString(text)));
    // The same arguments handed to a batch file, by one of its names.
    if (raw.Arguments() > 0) {
        raw[0] = kBatchNames[size % (sizeof kBatchNames / sizeof kBatchNames[0])];
        CheckQuoting(raw, difuzz::Shown(RWCString(text)) + " to a batch file " + raw[0].std());
    }
    return 0;
}
