// Fuzz target: DICommandLine. The whole input is parsed as a command line
// (parse, rebuild, reparse); then its lines, taken as raw arguments with any
// bytes, are written with QuotedCommandLine and read back the way
// CommandLineToArgvW and the C runtime read a command line, which must give
// exactly those arguments again.
#include "FuzzInput.h"

#include "di/DICommandLine.h"
#include "di/DICommandLineE.h"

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

void CheckQuoting(const DICommandLine& line, const std::string& what) {
    RWCString quoted;
    try {
        quoted = line.QuotedCommandLine();
    } catch (const DICommandLineE& e) {
        // Only arguments that no command line can carry are refused.
        DIFUZZ_CHECK(e.Reason() == DICommandLineE::invalid_command_line, what);
        bool impossible = Has(line[0], '"');
        for (unsigned i = 0; i < line.Arguments(); ++i)
            impossible = impossible || Has(line[i], '\0');
        DIFUZZ_CHECK(impossible, what);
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
    return 0;
}
