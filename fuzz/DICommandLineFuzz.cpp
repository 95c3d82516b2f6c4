// Fuzz target: DICommandLine. The whole input is parsed as a command line
// (parse, rebuild, reparse); then its lines, taken as raw arguments with any
// bytes, are written with QuotedCommandLine and read back the way
// CommandLineToArgvW and the C runtime read a command line, which must give
// exactly those arguments again. The same arguments for a batch file must
// come back the way cmd.exe reads them (%~1, %~2, ...), with nothing of the
// line left for cmd.exe to take as commands, or be refused for a character
// that cmd.exe cannot take literally.
#include "FuzzInput.h"

#include "di/DICommandLine.h"
#include "di/DICommandLineE.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// How Windows splits a command line (CommandLineToArgvW, the C runtime):
// argument 0 runs to the next quote when it starts with one, else to the
// first blank, with no escapes; in the others, 2n backslashes before a quote
// are n backslashes and the quote opens or closes quoting, 2n+1 are n and a
// literal quote, other backslashes are literal, and "" inside quotes is a
// literal quote. The text ends at its first NUL, as a C string does.
std::vector<std::string> WindowsSplit(const char* line) {
    std::vector<std::string> args;
    const std::size_t n = std::strlen(line);
    std::size_t i = 0;
    if (n == 0)
        return args;
    std::string program;
    if (line[0] == '"') {
        for (i = 1; i < n && line[i] != '"'; ++i)
            program += line[i];
        if (i < n)
            ++i;
    } else {
        for (; i < n && !IsBlank(line[i]); ++i)
            program += line[i];
    }
    args.push_back(program);
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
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

// A program name that Windows runs through cmd.exe: .bat or .cmd in any case
// once trailing dots and blanks are gone.
bool NamesBatchFile(const std::string& program) {
    std::string name = program;
    while (!name.empty() && (name.back() == '.' || IsBlank(name.back())))
        name.pop_back();
    if (name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".bat" || extension == ".cmd";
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

void CheckQuoting(const DICommandLine& line, const std::string& what) {
    const bool batch = line.Arguments() > 0 && NamesBatchFile(line[0].std());
    RWCString quoted;
    try {
        quoted = line.QuotedCommandLine();
    } catch (const DICommandLineE& e) {
        // Only arguments that no command line can carry are refused.
        DIFUZZ_CHECK(e.Reason() == DICommandLineE::invalid_command_line, what);
        bool impossible = Has(line[0], '"');
        for (unsigned i = 0; i < line.Arguments(); ++i)
            impossible = impossible || Has(line[i], '\0') || (batch && CmdCannotTake(line[i]));
        DIFUZZ_CHECK(impossible, what);
        return;
    }
    if (batch) {
        CheckBatchQuoting(line, quoted, what);
        return;
    }
    const std::vector<std::string> back = WindowsSplit(quoted.data());
    DIFUZZ_CHECK(back.size() == line.Arguments(), what + " -> " + difuzz::Shown(quoted));
    for (unsigned i = 0; i < line.Arguments(); ++i)
        DIFUZZ_CHECK(back[i] == line[i].std(),
                     what + " -> " + difuzz::Shown(quoted) + " argument " + std::to_string(i));
}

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
    if (parsed.Arguments() > 0)
        CheckQuoting(parsed, difuzz::Shown(RWCString(text)));

    // The lines as raw arguments, any bytes included.
    DICommandLine raw("");
    for (const RWCString& argument : difuzz::Lines(data, size))
        raw.AppendArgument(argument);
    if (raw.Arguments() > 1)
        raw.InsertArgument(1, raw[raw.Arguments() - 1]);
    CheckQuoting(raw, difuzz::Shown(RWCString(text)));
    // The same arguments handed to a batch file.
    if (raw.Arguments() > 0) {
        raw[0] = "C:\\dir\\run.bat";
        CheckQuoting(raw, difuzz::Shown(RWCString(text)) + " to a batch file");
    }
    return 0;
}
