// End-to-end tests of ditool: every test runs ditool.exe as a process, with
// a command line of its own, and checks what it writes to stdout and stderr
// and its exit code. The registry tests work below their own key.
#include "DitoolRun.h"
#include "support/FileTestDirectory.h"
#include "support/LongDirectory.h"
#include "support/RegistryTest.h"
#include "support/UserRegistryPath.h"
#include "common/CaseName.h"
#include "support/Utf8Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

namespace {

using ditest::Ditool;
using ditest::DitoolUtf8;
using ditest::Outcome;

/// Expects the exit code, nothing on stdout and one line on stderr that
/// begins with prefix and contains text.
void ExpectFailure(const Outcome& run, unsigned code, const std::string& prefix,
                   const std::string& text) {
    // Only the emptiness check below ends the function. The other checks go on after a failure, so
    // one run reports everything that is wrong, with stderr printed beside it.
    EXPECT_EQ(code, run.exitCode) << run.errors;
    EXPECT_EQ("", run.output);
    // Has to come before the next line: on an empty string size() - 1 would wrap round to the
    // largest size_t. ASSERT_FALSE leaves only ExpectFailure, so the calling test goes on after
    // it.
    ASSERT_FALSE(run.errors.empty());
    // The first line break must also be the last character. "abc\n" has size 4 and its first break
    // at 3, which passes; a second line would put the first break earlier, and a missing break
    // gives npos.
    EXPECT_EQ(run.errors.size() - 1, run.errors.find('\n')) << "not one line: " << run.errors;
    // The colon and blank make the prefix exact: "ditool" as prefix does not accept a line that
    // begins "ditool url: ", so a case also fixes whether the tool or one of its commands reports
    // the error.
    EXPECT_EQ(0u, run.errors.find(prefix + ": ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(text)) << run.errors;
}

// Fetches Windows' own message for a code, so that a test can compare with it at run time. The
// wording depends on the language of the system and could not be written into the test as a
// constant.
std::string SystemText(DWORD code) {
    char* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text itself and stores its
    // address through the fifth argument, hence the cast of a char** to char*. IGNORE_INSERTS
    // leaves placeholders such as %1 in the text, as no arguments are passed for them.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // When there is no message, n is 0 and buffer stays null, so the result is an empty string;
    // LocalFree accepts the null pointer too. The text has to be copied before the buffer is
    // freed.
    std::string text(buffer ? buffer : "", n);
    LocalFree(buffer);
    // System messages end with CR LF, which would otherwise stand in the middle of the line that
    // ErrorGivesTheSystemsText puts together.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// ---- Bad input --------------------------------------------------------------

// Exit codes: 2 usage (unknown command or option, missing or malformed
// argument), 3 what the command names does not exist, 1 data refused.
struct BadInputCase {
    const char* what;
    // A std::string and not a pointer like its neighbours, because the case with a key name of 256
    // characters builds its command line at run time.
    std::string arguments;
    const char* prefix; ///< how the line on stderr begins
    const char* text;   ///< what it says
    // Cases that leave the fifth value out expect 2, a usage error. Only those that expect 3 or 1
    // name their code.
    unsigned code = 2;  ///< the exit code
};

// Adds nothing to TestWithParam; it gives the suite its name and ties it to the type of its cases.
class DitoolBadInputTest : public testing::TestWithParam<BadInputCase> {};

// Runs once for each case of the table below. ExpectFailure also demands an empty stdout, so a
// command that prints part of a result before it refuses its input fails here.
TEST_P(DitoolBadInputTest, OneLineOnStderrAndItsExitCode) {
    const BadInputCase& c = GetParam();
    ExpectFailure(Ditool(c.arguments), c.code, c.prefix, c.text);
}

// The limits are tried with the first value beyond them: 4294967296 is 2^32 for a REG_DWORD and an
// error code, 18446744073709551616 is 2^64 for a REG_QWORD, and 256 characters is one more than a
// key name may have. The suite has no registry fixture that would clean up, so a "reg set" case
// belongs here only if ditool refuses it before it writes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolBadInputTest,
    testing::Values(
        // the tool itself
        BadInputCase{"no command", "", "ditool", "no command given"},
        BadInputCase{"unknown command", "frob", "ditool", "unknown command 'frob'"},
        BadInputCase{"help for an unknown command", "help frob", "ditool",
                     "unknown command 'frob'"},
        // options and operands of any command
        BadInputCase{"url without a URL", "url", "ditool url", "missing URL"},
        BadInputCase{"url with two URLs", "url /a /b", "ditool url", "unexpected argument '/b'"},
        BadInputCase{"base option without a value", "url /a --base", "ditool url",
                     "option --base needs a value"},
        BadInputCase{"unknown url option", "url /a --bogus", "ditool url",
                     "unknown option --bogus"},
        BadInputCase{"base given twice", "url /a --base=/b --base=/c", "ditool url",
                     "--base is given twice"},
        BadInputCase{"os with an unknown option", "os --base=x", "ditool os",
                     "unknown option --base"},
        BadInputCase{"os with an operand", "os extra", "ditool os", "unexpected argument 'extra'"},
        BadInputCase{"args with two operands", "args a b", "ditool args",
                     "unexpected argument 'b'"},
        // what cmd.exe would expand in a batch file's line cannot be quoted for it
        BadInputCase{"percent sign for a batch file", "args \"run.bat 100%\"", "ditool args",
                     "the arguments cannot be quoted for a child process: A batch file's command "
                     "line cannot contain a percent sign"},
        // a URL that has a host takes no base, nor does any URL a relative base
        BadInputCase{"base for a URL with a host", "url http://h/x --base http://b/", "ditool url",
                     "must be relative"},
        BadInputCase{"relative base", "url /x --base /y", "ditool url", "must be relative"},
        // substitution
        BadInputCase{"subst without text", "subst", "ditool subst", "missing TEXT"},
        BadInputCase{"variable without equals sign", "subst x novalue", "ditool subst",
                     "'novalue' is not NAME=VALUE"},
        BadInputCase{"variable without a name", "subst x =v", "ditool subst", "has no name"},
        BadInputCase{"malformed start pattern", "subst x --start [", "ditool subst",
                     "pattern '[' is malformed"},
        BadInputCase{"empty end pattern", "subst x --end=", "ditool subst", "pattern is empty"},
        // registry key paths, numbers, types and values checked before any write
        BadInputCase{"reg without an action", "reg", "ditool reg", "missing action"},
        BadInputCase{"unknown reg action", "reg frob HKCU", "ditool reg", "unknown action 'frob'"},
        BadInputCase{"get without a key path", "reg get", "ditool reg", "missing key path"},
        BadInputCase{"unknown root", "reg get HKXX\\Software", "ditool reg", "is not a key path"},
        BadInputCase{"key path without a root", "reg get Software\\DITest", "ditool reg",
                     "is not a key path"},
        BadInputCase{"empty key name", "reg get HKCU\\Software\\\\DITest", "ditool reg",
                     "empty key name"},
        BadInputCase{"missing key", "reg get HKCU\\Software\\DITest\\NoSuchKey\\ditool x",
                     "ditool reg", "no key HKCU\\Software\\DITest\\NoSuchKey\\ditool", 3},
        BadInputCase{"unknown view", "reg get HKCU\\Software --view 16", "ditool reg",
                     "'16' is not a registry view (32 or 64)"},
        BadInputCase{"tree option with get", "reg get HKCU\\Software x --tree", "ditool reg",
                     "--tree is given with delete and watch only"},
        BadInputCase{"qword too large",
                     "reg set HKCU\\Software\\DITest\\ditool n 18446744073709551616 --qword",
                     "ditool reg", "too large for a REG_QWORD"},
        BadInputCase{"none with two operands",
                     "reg set HKCU\\Software\\DITest\\ditool n 01 02 --none", "ditool reg",
                     "unexpected argument '02'"},
        BadInputCase{"import of a missing file", "reg import C:\\ditool-no-such-file.reg",
                     "ditool reg", "no file C:\\ditool-no-such-file.reg", 3},
        BadInputCase{"unknown option before the command", "--bogus", "ditool",
                     "unknown command '--bogus'"},
        BadInputCase{"version with an operand", "--version x", "ditool", "unexpected argument 'x'"},
        BadInputCase{"key name longer than 255 characters",
                     "reg get HKCU\\Software\\" + std::string(256, 'k'), "ditool reg",
                     "a key name is longer than 255 characters"},
        BadInputCase{"type option with list", "reg list HKCU --dword", "ditool reg",
                     "with get and set only"},
        BadInputCase{"set without a type", "reg set HKCU\\Software\\DITest\\ditool n 1",
                     "ditool reg", "give the value's type"},
        BadInputCase{"set without a value", "reg set HKCU\\Software\\DITest\\ditool n --sz",
                     "ditool reg", "missing value"},
        BadInputCase{"set with two values", "reg set HKCU\\Software\\DITest\\ditool n a b --sz",
                     "ditool reg", "unexpected argument 'b'"},
        BadInputCase{"set with two types",
                     "reg set HKCU\\Software\\DITest\\ditool n 1 --sz --dword", "ditool reg",
                     "give one type"},
        BadInputCase{"dword too large",
                     "reg set HKCU\\Software\\DITest\\ditool n 4294967296 --dword", "ditool reg",
                     "too large for a REG_DWORD"},
        BadInputCase{"dword with letters", "reg set HKCU\\Software\\DITest\\ditool n 12x --dword",
                     "ditool reg", "'12x' is not a valid REG_DWORD"},
        BadInputCase{"negative dword", "reg set HKCU\\Software\\DITest\\ditool n -1 --dword",
                     "ditool reg", "'-1' is not a valid REG_DWORD"},
        BadInputCase{"bool not a truth value",
                     "reg set HKCU\\Software\\DITest\\ditool n maybe --bool", "ditool reg",
                     "not a truth value"},
        BadInputCase{"binary not hexadecimal",
                     "reg set HKCU\\Software\\DITest\\ditool n 0g --binary", "ditool reg",
                     "not hexadecimal bytes"},
        BadInputCase{"binary with an odd number of digits",
                     "reg set HKCU\\Software\\DITest\\ditool n abc --binary", "ditool reg",
                     "an odd number of digits"},
        BadInputCase{"empty string in a multi string",
                     "reg set HKCU\\Software\\DITest\\ditool n a \"\" --multi-sz", "ditool reg",
                     "cannot be empty"},
        BadInputCase{"delete a root key", "reg delete HKCU", "ditool reg",
                     "a root key cannot be deleted"},
        // files, numbers and codes
        BadInputCase{"version of a missing file", "version ditool-no-such-file.dll",
                     "ditool version", "ditool-no-such-file.dll", 3},
        BadInputCase{"version of a file without a version", "version di_fixture_plain.dll",
                     "ditool version", "di_fixture_plain.dll", 1},
        BadInputCase{"error without a code", "error", "ditool error", "missing error CODE"},
        BadInputCase{"error code without digits", "error 0x", "ditool error",
                     "'0x' is not a valid error code"},
        BadInputCase{"error code too large", "error 4294967296", "ditool error",
                     "'4294967296' is too large for an error code (at most 4294967295)"},
        BadInputCase{"error code without text", "error 99999", "ditool error",
                     "no text for error 99999", 3},
        BadInputCase{"temp in a missing directory", "temp --dir C:\\ditool-no-such-directory",
                     "ditool temp", "no directory C:\\ditool-no-such-directory", 3}),
    ditest::CaseName());

// ---- Exact outputs ------------------------------------------------------------

struct OutputCase {
    const char* what;
    const char* arguments;
    // Compared with all of stdout, so the padding after each label and the last line break count
    // as well.
    const char* output;
};

// Holds no state of its own; each case is one run of ditool that needs no preparation.
class DitoolOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(DitoolOutputTest, PrintsExactlyThis) {
    const OutputCase& c = GetParam();
    // The run is kept in a variable because three checks look at it: the exit code, the empty
    // stderr and the text.
    const Outcome run = Ditool(c.arguments);
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // Repairs of a URL and unknown names in a substitution are results, not errors: they leave
    // stderr empty and the exit code 0.
    EXPECT_EQ("", run.errors);
    EXPECT_EQ(c.output, run.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolOutputTest,
    testing::Values(
        // a text split with Windows quoting; both rebuilds agree without quotes
        OutputCase{"args with Windows quoting", R"(args "p \"x y\" z")",
                   "0: [p]\n1: [x y]\n2: [z]\n"
                   "rebuilt: p \"x y\" z\n"
                   "quoted:  p \"x y\" z\n"},
        // the tool's own line: the rebuild leaves the quote unescaped, the quoting does not
        OutputCase{"args of the tool's own line", R"(args -- "say \"hi\"")",
                   "0: [ditool]\n1: [args]\n2: [--]\n3: [say \"hi\"]\n"
                   "rebuilt: ditool args -- \"say \"hi\"\"\n"
                   "quoted:  ditool args -- \"say \\\"hi\\\"\"\n"},
        // a program path with a blank: both lines begin with a quote, shown as they are
        OutputCase{"args whose lines begin with a quote", R"(args "\"C:\My Dir\p.exe\" a")",
                   "0: [C:\\My Dir\\p.exe]\n1: [a]\n"
                   "rebuilt: \"C:\\My Dir\\p.exe\" a\n"
                   "quoted:  \"C:\\My Dir\\p.exe\" a\n"},
        // a complete URL, blanks around it dropped
        OutputCase{"complete URL with blanks around it",
                   "url \"  http://www.example.com:8080/a/b.html  \"",
                   "url:                http://www.example.com:8080/a/b.html\n"
                   "protocol:           http\n"
                   "protocol separator: ://\n"
                   "host:               www.example.com\n"
                   "port separator:     :\n"
                   "port:               8080\n"
                   "tail:               /a/b.html\n"
                   "complete:           yes\n"
                   "relative:           no\n"
                   "valid:              yes\n"
                   "repairs:\n"
                   "  dropped \"  \" at 0\n"
                   "  dropped \"  \" at 38\n"},
        // repaired: a ':' without digits goes, text that fits nowhere is cut
        OutputCase{"URL repaired", "url www.example.com:x/docs",
                   "url:                www.example.com/\n"
                   "protocol:\n"
                   "protocol separator:\n"
                   "host:               www.example.com\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /\n"
                   "complete:           no\n"
                   "relative:           no\n"
                   "valid:              yes\n"
                   "repairs:\n"
                   "  dropped \":x\" at 15\n"
                   "  dropped \"docs\" at 18\n"},
        // what the repairs drop is reported, not only the result
        OutputCase{"IPv6 host repaired", "url http://[::1]:8080/x",
                   "url:                http://[/\n"
                   "protocol:           http\n"
                   "protocol separator: ://\n"
                   "host:               [\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /\n"
                   "complete:           yes\n"
                   "relative:           no\n"
                   "valid:              yes\n"
                   "repairs:\n"
                   "  dropped \"::1]:8080\" at 8\n"
                   "  dropped \"x\" at 18\n"},
        OutputCase{"file path repaired", "url C:\\Windows\\win.ini",
                   "url:                C/\n"
                   "protocol:\n"
                   "protocol separator:\n"
                   "host:               C\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /\n"
                   "complete:           no\n"
                   "relative:           no\n"
                   "valid:              yes\n"
                   "repairs:\n"
                   "  changed \":\\\\Windows\\\\win.ini\" to \"/\" at 1\n"},
        // a protocol without a host is not valid
        OutputCase{"protocol without a host", "url ftp://",
                   "url:                ftp:///\n"
                   "protocol:           ftp\n"
                   "protocol separator: ://\n"
                   "host:\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /\n"
                   "complete:           no\n"
                   "relative:           yes\n"
                   "valid:              no\n"
                   "repairs:\n"
                   "  added \"/\" at 6\n"},
        // user information is no host, and a query right after the host begins the tail
        OutputCase{"user information and a query", "url http://trusted.example:x@evil.example?q=1",
                   "url:                http://trusted.example:x@evil.example/?q=1\n"
                   "protocol:           http\n"
                   "protocol separator: ://trusted.example:x@\n"
                   "host:               evil.example\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /?q=1\n"
                   "complete:           yes\n"
                   "relative:           no\n"
                   "valid:              yes\n"
                   "repairs:\n"
                   "  added \"/\" at 37\n"},
        // a relative URL resolved against a base
        OutputCase{"relative URL with a base", "url /docs/ --base https://example.com:8443/old/",
                   "url:                /docs/\n"
                   "protocol:\n"
                   "protocol separator:\n"
                   "host:\n"
                   "port separator:\n"
                   "port:\n"
                   "tail:               /docs/\n"
                   "complete:           no\n"
                   "relative:           yes\n"
                   "valid:              yes\n"
                   "repairs:            none\n"
                   "with base:          https://example.com:8443/docs/\n"},
        // substitution: known names replaced, unknown ones kept
        OutputCase{"subst known and unknown names", "subst \"Hello ${who}, ${nobody}\" who=world",
                   "Hello world, ${nobody}\n"},
        // only the innermost well-formed reference of a nest
        OutputCase{"subst innermost reference", "subst a${A${B}}c A=1 B=2", "a${A2}c\n"},
        // a later value of a name replaces the earlier one; values are not rescanned
        OutputCase{"subst later value wins", "subst ${x}${y} x=1 x=${y} y=2", "${y}2\n"},
        // other reference patterns
        OutputCase{"subst percent delimiters",
                   "subst \"%user% in %home%\" user=ann home=C:\\ann --start % --end %",
                   "ann in C:\\ann\n"},
        OutputCase{"subst angle delimiters and a name pattern",
                   "subst <a>-<b> a=1 b=2 --start=< --end=> --name=[a-z]", "1-2\n"},
        // everything after -- is an operand
        OutputCase{"subst operand after double dash", "subst -- --x", "--x\n"},
        // the version resource of the fixture module: only the flags in the mask count
        OutputCase{"version of the fixture module", "version di_fixture_module.dll",
                   "file:               di_fixture_module.dll\n"
                   "file version:       1.2.3.4\n"
                   "product version:    5.6.7.8\n"
                   "flags:              0x00000003 (VS_FF_DEBUG | VS_FF_PRERELEASE)\n"
                   "os:                 0x00040004 (VOS_NT_WINDOWS32)\n"
                   "type:               2 (VFT_DLL), subtype 5\n"
                   "translation:        0x0409 0x04b0 (US English, Unicode)\n"
                   "  FileDescription:  Fixture module\n"
                   "  ProductName:      Fixture Product\n"
                   "translation:        0x0407 0x04e4 (German, Western European)\n"
                   "  ProductName:      Fixture Produkt\n"}),
    ditest::CaseName());

// ---- Help -------------------------------------------------------------------------

struct HelpCase {
    const char* what;
    const char* arguments;
    // Only the first line is fixed here, so the rest of a help text can change without touching
    // the table.
    const char* firstLine;
};

// Has no members; it only binds the suite to HelpCase.
class DitoolHelpTest : public testing::TestWithParam<HelpCase> {};

// Asking for help is no error, so the text belongs on stdout and stderr stays empty. Compare "url
// --bogus", which fails with exit code 2 when no --help follows.
TEST_P(DitoolHelpTest, GoesToStdoutWithExitCode0) {
    const Outcome run = Ditool(GetParam().arguments);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("", run.errors);
    // Cuts the output at its first line break. Without any break find gives npos, and substr then
    // takes the whole output, so a help text of one unended line would still be compared
    // correctly.
    EXPECT_EQ(GetParam().firstLine, run.output.substr(0, run.output.find('\n')));
}

// The same usage line is expected from several spellings: --help, -h, /? and the help command for
// the tool, and "url /?" and "help url" for a command.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolHelpTest,
    testing::Values(HelpCase{"long help option", "--help", "usage: ditool COMMAND [ARGUMENTS]"},
                    HelpCase{"short help option", "-h", "usage: ditool COMMAND [ARGUMENTS]"},
                    HelpCase{"Windows help option", "/?", "usage: ditool COMMAND [ARGUMENTS]"},
                    HelpCase{"Windows help option of a command", "url /?",
                             "usage: ditool url URL [--base BASE]"},
                    HelpCase{"help command", "help", "usage: ditool COMMAND [ARGUMENTS]"},
                    HelpCase{"help for a command", "help url",
                             "usage: ditool url URL [--base BASE]"},
                    HelpCase{"args help", "args --help", "usage: ditool args [TEXT]"},
                    // help wins over bad input after it
                    HelpCase{"help wins over bad input", "url --bogus --help",
                             "usage: ditool url URL [--base BASE]"},
                    HelpCase{"subst help", "subst --help",
                             "usage: ditool subst TEXT "
                             "[NAME=VALUE...] [--start RE] "
                             "[--name RE] [--end RE]"},
                    HelpCase{"reg short help", "reg -h",
                             "usage: ditool reg get KEY [NAME] "
                             "[--dword|--qword|--bool|--sz|--expand-sz|"
                             "--multi-sz|--binary|--none]"},
                    HelpCase{"version help", "version --help", "usage: ditool version [FILE]"},
                    HelpCase{"os help", "os --help", "usage: ditool os"},
                    HelpCase{"temp help", "temp --help", "usage: ditool temp [--dir DIR] [--keep]"},
                    HelpCase{"error help", "error --help", "usage: ditool error CODE"}),
    ditest::CaseName());

// DI_TEST_VERSION has to be a string literal, as the compiler joins it with the literals on both
// sides of it. It must hold the same version that ditool was built with.
TEST(DitoolHelp, VersionIsTheProjects) {
    const Outcome run = Ditool("--version");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("ditool " DI_TEST_VERSION "\n", run.output);
}

// Each text begins with a line break, so it matches only at the start of a line. Only the first
// one also ends with a break; the others are the beginnings of longer lines.
TEST(DitoolHelp, ToolHelpListsTheExitCodes) {
    const Outcome run = Ditool("--help");
    for (const char* line :
         {"\n  0  done\n", "\n  1  the operation failed", "\n  2  usage: unknown command or option",
          "\n  3  what the command names does not exist"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << line;
}

// The list of commands is kept by hand: a command added to ditool is checked only once its name is
// added here too.
TEST(DitoolHelp, ToolHelpNamesEveryCommand) {
    const Outcome run = Ditool("--help");
    // The line break and two blanks before the name and the blank after it keep a short name such
    // as "os" from being found inside another word or in running text.
    for (const char* command : {"args", "url", "subst", "reg", "version", "os", "temp", "error"})
        EXPECT_NE(std::string::npos, run.output.find(std::string("\n  ") + command + " "))
            << command;
}

// ---- The system ---------------------------------------------------------------------

TEST(DitoolSystem, ErrorGivesTheSystemsText) {
    // The code is given in hexadecimal and comes back in both notations: 0x5 becomes "5
    // (0x00000005)", padded to eight digits.
    const Outcome run = Ditool("error 0x5");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("5 (0x00000005): " + SystemText(5) + "\n", run.output);
}

TEST(DitoolSystem, OsAgreesWithTheSystem) {
    OSVERSIONINFOA version{};
    // GetVersionExA fails unless the structure's size is filled in first; it tells the function
    // which version of the structure the caller has.
    version.dwOSVersionInfoSize = sizeof version;
    // Since Windows 8.1 this function answers according to the manifest of the program that calls
    // it. The expected numbers are therefore those the test program is told, and a change to its
    // manifest can change them.
    ASSERT_TRUE(GetVersionExA(&version));
    const Outcome run = Ditool("os");
    EXPECT_EQ(0u, run.exitCode);
    const std::string expected = "version:             " + std::to_string(version.dwMajorVersion) +
                                 "." + std::to_string(version.dwMinorVersion) +
                                 "\nbuild:               " + std::to_string(version.dwBuildNumber) +
                                 "\n";
    // Compares only as many characters as the two expected lines have; what ditool prints after
    // them is left open, apart from the platform checked next.
    EXPECT_EQ(expected, run.output.substr(0, expected.size()));
    // The number in brackets is one more than the system's platform id: on Windows NT and its
    // successors dwPlatformId is 2, so the output must hold a line that ends with "(3)".
    EXPECT_NE(std::string::npos,
              run.output.find("(" + std::to_string(version.dwPlatformId + 1) + ")\n"))
        << run.output;
}

// Takes from its base the directory dir_, in which the files are made, and Exists, which tells
// whether a file is there.
class DitoolTempTest : public ditest::FileTestDirectory {};

// Runs the command twice, without and with --keep, and checks the file only after ditool has
// ended, since a file that is not kept has to be gone by then.
TEST_F(DitoolTempTest, NamesAFileInTheDirectoryAndDeletesItUnlessKept) {
    for (const bool keep : {false, true}) {
        // The directory goes onto the command line without quotes, so its path must not contain a
        // blank.
        const Outcome run = Ditool("temp --dir " + dir_ + (keep ? " --keep" : ""));
        ASSERT_EQ(0u, run.exitCode) << run.errors;
        // Group 1 is the file's path, 2 the optional mark for a kept file, 3 the temporary
        // directory and 4 the current one. The dot does not match a line break, so no group can
        // reach into the next line. Four backslashes in the literal are one backslash in the path.
        const std::regex shape("temporary file:      (.+\\\\DI[0-9A-Fa-f]+\\.tmp)( \\(kept\\))?\n"
                               "temporary directory: (.+)\n"
                               "current directory:   (.+)\n");
        // The match holds iterators into run.output and no copies, so run has to live, unchanged,
        // as long as match is read.
        std::smatch match;
        // regex_match has to cover the whole output, so an additional line would fail here. The
        // assertion ends the test, because the groups are empty without a match.
        ASSERT_TRUE(std::regex_match(run.output, match, shape)) << run.output;
        // Position 0 shows that the file lies directly in the directory asked for, not in the
        // system's temporary directory, and that its name begins with DI.
        EXPECT_EQ(0u, match[1].str().find(dir_ + "\\DI")) << match[1];
        // The flag itself is the expected answer: the file is there after the run exactly when
        // --keep was given.
        EXPECT_EQ(keep, Exists(match[1].str())) << match[1];
        char temp[MAX_PATH], current[MAX_PATH];
        // The expected directories are this process's own, because a child process inherits its
        // parent's environment and current directory. GetTempPathA returns its path with a
        // backslash at the end, and ditool's line is expected to show it as well.
        ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
        ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, current));
        EXPECT_EQ(temp, match[3].str());
        EXPECT_EQ(current, match[4].str());
    }
}

// A temporary directory that is not there is the system's failure, not the
// caller's: exit code 1 and the system's text.
TEST_F(DitoolTempTest, MissingTemporaryDirectoryIsASystemFailure) {
    // Nothing creates this directory. It is named below the test's own directory, so it cannot
    // exist by chance.
    const std::string missing = dir_ + "\\missing";
    char oldTmp[MAX_PATH] = "", oldTemp[MAX_PATH] = "";
    // The result is 0 when the variable is not set, which is what later decides between restoring
    // the old text and removing the variable again.
    const DWORD hadTmp = GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
    const DWORD hadTemp = GetEnvironmentVariableA("TEMP", oldTemp, MAX_PATH);
    // Both variables are changed because GetTempPath looks at TMP first and turns to TEMP when TMP
    // is not set. The change is made in this process, and ditool inherits it.
    SetEnvironmentVariableA("TMP", missing.c_str());
    SetEnvironmentVariableA("TEMP", missing.c_str());
    const Outcome run = Ditool("temp");
    // Put back right after the run and before any check, as the environment belongs to the whole
    // test process and later tests need the real directory. A null pointer removes a variable that
    // was not set before.
    SetEnvironmentVariableA("TMP", hadTmp ? oldTmp : nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp ? oldTemp : nullptr);

    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    // Only the beginning of the line is compared, since the system's own text comes after it and
    // depends on the language of Windows.
    EXPECT_EQ(0u, run.errors.find("ditool temp: cannot make a temporary file name in " + missing))
        << run.errors;
    EXPECT_EQ(run.errors.size() - 1, run.errors.find('\n')) << run.errors;
}

TEST(DitoolVersion, WithoutAFileReadsItsOwnResource) {
    const Outcome run = Ditool("version");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // File type 1, a program, shows that ditool read its own resource: the fixture module in the
    // table of exact outputs is type 2, a DLL.
    EXPECT_NE(std::string::npos, run.output.find("type:               1 (VFT_APP)")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("  OriginalFilename: ditool.exe\n")) << run.output;
}

// A module under a path longer than MAX_PATH, named plainly and with the
// \\?\ prefix, is read as any other.
TEST(DitoolVersion, ModuleUnderALongPath) {
    // MAX_PATH is 260, so 300 is just beyond the limit and 1000 is far beyond it, where a buffer
    // that is merely somewhat larger would not do either.
    for (const std::size_t length : {300u, 1000u}) {
        const ditest::LongDirectory dir(length);
        // ditool can only be tested on a module that is there, so a failed copy ends the test and
        // prints the system's error code.
        ASSERT_TRUE(dir.Copy(ditest::Wide(ditest::ProgramBesideMe("di_fixture_module.dll")),
                             L"di_fixture_module.dll"))
            << GetLastError();
        const std::string plain =
            ditest::LongDirectory::Ansi(dir.Path()) + "\\di_fixture_module.dll";
        for (const std::string& name : {plain, "\\\\?\\" + plain}) {
            const Outcome run = Ditool("version " + name);
            EXPECT_EQ(0u, run.exitCode) << name << ": " << run.errors;
            EXPECT_EQ(0u, run.output.find("file:               " + name +
                                          "\nfile version:       1.2.3.4\n"))
                << run.output.substr(0, 100);
        }
    }
}

// ---- Texts from outside ------------------------------------------------------------------

/// How many lines of text begin with start.
std::size_t LinesBeginningWith(const std::string& text, const std::string& start) {
    // Works by searching for a line break followed by start. For "a: 1\nb\na: 2" and "a:" it finds
    // matches at 0 and 7 and returns 2.
    std::size_t count = 0;
    // The added line break lets the first line be found in the same way as the others, which have
    // one before them already.
    const std::string lines = "\n" + text;
    for (std::size_t at = 0; (at = lines.find("\n" + start, at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// A text of outside origin is shown quoted and escaped when it holds a line
// break of any kind (CR, LF, and the Unicode ones, U+0085, U+2028 and
// U+2029), so that it stays one line: an item that carries a line break and
// "file version: 9.9.9.9" adds no line a script would take for the tool's.
TEST(DitoolOutsideText, VersionItemsStayOneLineEach) {
    // The ProductName in this module imitates ditool's own output: after a line break it goes on
    // with "file version:" and a false number.
    const Outcome run = Ditool("version di_fixture_hostile.dll");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_NE(
        std::string::npos,
        run.output.find("\n  ProductName:      \"Widget\\r\\nfile version:       9.9.9.9\"\n"))
        << run.output;
    // The expected text holds the escapes as printed characters: a backslash, a u and four digits
    // for each of the three Unicode line breaks.
    EXPECT_NE(std::string::npos,
              run.output.find("\n  Comments:         \"one\\u2028two\\u0085six\\u2029ten\"\n"))
        << run.output;
    // The one line counted is the tool's own. The imitation stands inside a quoted item, whose
    // line begins with two blanks and the item's name.
    EXPECT_EQ(1u, LinesBeginningWith(run.output, "file version:")) << run.output;
    // JSON gives the texts as they are; the item with an unpaired surrogate,
    // which no code page holds, is not read at all
    const Outcome json = Ditool("version di_fixture_hostile.dll --json");
    // Ends the test when the run failed, as there would be no JSON text to parse.
    ASSERT_EQ(0u, json.exitCode) << json.errors;
    const nlohmann::json items = ditest::JsonOf(json)["translations"][0]["items"];
    // The default "?" turns a missing item into an ordinary failed comparison instead of an
    // exception. Here the line break is a real CR LF again: JSON has escapes of its own, and the
    // parser has undone them.
    EXPECT_EQ("Widget\r\nfile version:       9.9.9.9", items.value("ProductName", "?"));
    // In UTF-8, U+2028 is E2 80 A8, U+0085 is C2 85 and U+2029 is E2 80 A9. A \x escape in a
    // literal runs on for as long as hexadecimal digits follow, so the letter right after such a
    // byte must not be one of a to f.
    EXPECT_EQ("one\xE2\x80\xA8two\xC2\x85six\xE2\x80\xA9ten", items.value("Comments", "?"));
    EXPECT_FALSE(items.contains("FileDescription")) << items.dump();
}

// A failure that names such a text is one line on stderr: the Unicode line
// breaks become blanks there, as CR and LF do.
TEST(DitoolOutsideText, FailureNamingALineBreakIsOneLine) {
    // The key name holds four characters that break a line: U+2028, U+0085, CR and LF. The quotes
    // are needed to keep it a single argument.
    const Outcome run =
        DitoolUtf8("reg get \"HKCU\\Software\\DITest\\no\xE2\x80\xA8such\xC2\x85key\r\nx\"");
    // Each of these characters becomes one blank, which is why two blanks stand before the x: one
    // for CR and one for LF. The key does not exist, hence exit code 3.
    ExpectFailure(run, 3, "ditool reg", "no key HKCU\\Software\\DITest\\no such key  x");
    // ExpectFailure counts only LF as a line break, so the Unicode ones have to be looked for
    // separately, by their UTF-8 bytes.
    EXPECT_EQ(std::string::npos, run.errors.find("\xE2\x80\xA8")) << run.errors;
    EXPECT_EQ(std::string::npos, run.errors.find("\xC2\x85")) << run.errors;
}

struct OneLineCase {
    const char* what;
    const char* arguments; ///< UTF-8
    // Holds the escapes as ditool prints them, for example a backslash and an n, not the
    // characters they stand for.
    const char* line;      ///< a whole line the output holds
    // For a URL this is "valid:", which the tool prints once itself and which the URL tries to
    // print a second time.
    const char* label;     ///< how many lines begin with it: one
};

class DitoolOneLineTest : public testing::TestWithParam<OneLineCase> {};

// Checks two things: that the quoted line is there as a whole, and that the text inside it did not
// start a line of its own.
TEST_P(DitoolOneLineTest, TextWithALineBreakIsOneQuotedLine) {
    const OneLineCase& c = GetParam();
    const Outcome run = DitoolUtf8(c.arguments);
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // The line breaks put around both texts make the search match entire lines only, including the
    // very first line of the output.
    EXPECT_NE(std::string::npos, ("\n" + run.output).find("\n" + std::string(c.line) + "\n"))
        << run.output;
    EXPECT_EQ(1u, LinesBeginningWith(run.output, c.label)) << run.output;
}

// Each input puts text that looks like the tool's output right after a line break. The URL cases
// watch for a second "valid:" line and the args case for a second "quoted:" line; in the subst
// case the result itself is the line that is counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolOneLineTest,
    testing::Values(
        OneLineCase{"URL with CR LF", "url \"http://example.com/a\r\nvalid:              no\"",
                    "url:                \"http://example.com/a\\r\\nvalid:              no\"",
                    "valid:"},
        OneLineCase{"URL with U+2028", "url \"http://example.com/a\xE2\x80\xA8valid: no\"",
                    "tail:               \"/a\\u2028valid: no\"", "valid:"},
        OneLineCase{"URL with U+0085", "url \"http://example.com/a\xC2\x85valid: no\"",
                    "tail:               \"/a\\u0085valid: no\"", "valid:"},
        OneLineCase{"subst result", "subst \"a${X}\" \"X=1\nb\"", "\"a1\\nb\"", "\"a1"},
        OneLineCase{"args argument", "args \"p \\\"a\xE2\x80\xA9quoted: x\\\"\"",
                    "1: [\"a\\u2029quoted: x\"]", "quoted:"}),
    ditest::CaseName());

// ---- The registry -----------------------------------------------------------------------

class DitoolRegTest : public ditest::RegistryTest {
protected:
    // The variable is set in the test process because ditool inherits its environment from there.
    // The case with an expandable string relies on its value to know the expansion.
    void SetUp() override {
        ditest::RegistryTest::SetUp();
        SetEnvironmentVariableA("DITOOL_TEST_VAR", "C:\\expanded");
    }
    // Undoes SetUp in reverse order. The null pointer removes the variable, so it does not reach
    // tests of other suites that run in the same process.
    void TearDown() override {
        SetEnvironmentVariableA("DITOOL_TEST_VAR", nullptr);
        ditest::RegistryTest::TearDown();
    }
    /// The test's key as ditool names it.
    std::string ToolPath() const { return "HKCU\\" + Path(); }
    // Runs a "reg" command; the caller adds ToolPath() where the key belongs. Arguments with
    // characters outside ASCII go through DitoolUtf8 instead, as the tests further down do.
    Outcome Reg(const std::string& arguments) const { return Ditool("reg " + arguments); }
};

struct RoundTripCase {
    const char* what;
    const char* name;    ///< the value's name ("" the default value)
    // The type option has to come last, because the test cuts it out of this text to use it again
    // with get.
    const char* setArgs; ///< after "reg set KEY NAME"
    // Differs from getLine only for truth values: set prints "REG_BINARY true", while a get
    // without a type prints the four bytes.
    const char* setLine; ///< what set prints (and get with the same type)
    const char* getLine; ///< what get prints by the stored type
    DWORD type;          ///< the type stored
    const char* bytes;   ///< the bytes stored
    // Needed because the bytes may contain zeros, at which a C string would end. For texts it
    // includes the terminating zero: "Widget Pro" has 10 characters and is stored as 11 bytes.
    unsigned length;     ///< their number
};

// Joins the registry fixture, which supplies the key, with the parameter interface;
// WithParamInterface is used because the fixture already derives from testing::Test.
class DitoolRoundTripTest : public DitoolRegTest,
                            public testing::WithParamInterface<RoundTripCase> {};

// The steps build on each other: set writes the value, GetRaw shows what is really stored, and two
// gets read it back. The look at the raw bytes matters because set and get could share a mistake
// and still agree with each other.
TEST_P(DitoolRoundTripTest, SetStoresTheTypeAndGetReadsItBack) {
    const RoundTripCase& c = GetParam();
    // The default value's empty name is written as a pair of quotes. Left out, the operand after
    // it would move up and be taken for the name.
    const std::string name = *c.name ? c.name : "\"\"";
    // Takes the text from the last "--" on: "42 --dword" gives " --dword", and "--none" alone is
    // found at 0 and kept whole.
    const std::string flag =
        " " + std::string(c.setArgs).substr(std::string(c.setArgs).rfind("--"));

    const Outcome set = Reg("set " + ToolPath() + " " + name + " " + c.setArgs);
    // Everything below reads the value that this run stores, so the test ends here if it failed.
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ(std::string(c.setLine) + "\n", set.output);

    const ditest::RawValue raw = GetRaw(c.name);
    ASSERT_EQ(ERROR_SUCCESS, raw.status);
    EXPECT_EQ(c.type, raw.type);
    // Built with an explicit length. For the dword 42 the four bytes 2a 00 00 00 would otherwise
    // shrink to the first one.
    EXPECT_EQ(std::string(c.bytes, c.length), raw.bytes);

    // Without a type option ditool goes by the type it finds in the registry.
    EXPECT_EQ(std::string(c.getLine) + "\n", Reg("get " + ToolPath() + " " + name).output);
    // With the option that was used for set, get has to print the very line that set printed.
    EXPECT_EQ(std::string(c.setLine) + "\n", Reg("get " + ToolPath() + " " + name + flag).output);
}

// Numbers are stored with the lowest byte first, so 0x1122334455667788 becomes 88 77 66 55 44 33
// 22 11. A multi string ends each item with a zero and the list with one more: "a", "b c" and "d"
// take 2 + 4 + 2 + 1 = 9 bytes, and a list without items is the last zero alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolRoundTripTest,
    testing::Values(
        RoundTripCase{"dword", "Count", "42 --dword", "REG_DWORD 42 (0x0000002a)",
                      "REG_DWORD 42 (0x0000002a)", REG_DWORD, "\x2a\0\0\0", 4},
        RoundTripCase{"largest dword", "Count", "0xFFFFFFFF --dword",
                      "REG_DWORD 4294967295 (0xffffffff)", "REG_DWORD 4294967295 (0xffffffff)",
                      REG_DWORD, "\xff\xff\xff\xff", 4},
        // truth values are four bytes of REG_BINARY
        RoundTripCase{"true from yes", "Flag", "Yes --bool", "REG_BINARY true",
                      "REG_BINARY 01 00 00 00", REG_BINARY, "\1\0\0\0", 4},
        RoundTripCase{"false from off", "Flag", "off --bool", "REG_BINARY false",
                      "REG_BINARY 00 00 00 00", REG_BINARY, "\0\0\0\0", 4},
        RoundTripCase{"string with a blank", "Name", "\"Widget Pro\" --sz", "REG_SZ Widget Pro",
                      "REG_SZ Widget Pro", REG_SZ, "Widget Pro\0", 11},
        // the default value
        RoundTripCase{"default value", "", "hello --sz", "REG_SZ hello", "REG_SZ hello", REG_SZ,
                      "hello\0", 6},
        // texts that could be mistaken are quoted and escaped
        RoundTripCase{"empty string", "Empty", "\"\" --sz", "REG_SZ \"\"", "REG_SZ \"\"", REG_SZ,
                      "\0", 1},
        RoundTripCase{"blank string", "Blank", "\" \" --sz", "REG_SZ \" \"", "REG_SZ \" \"", REG_SZ,
                      " \0", 2},
        RoundTripCase{"string with an equals sign", "Eq", "\"a = b\" --sz", "REG_SZ \"a = b\"",
                      "REG_SZ \"a = b\"", REG_SZ, "a = b\0", 6},
        RoundTripCase{"qword", "Big", "0x1122334455667788 --qword",
                      "REG_QWORD 1234605616436508552 (0x1122334455667788)",
                      "REG_QWORD 1234605616436508552 (0x1122334455667788)", REG_QWORD,
                      "\x88\x77\x66\x55\x44\x33\x22\x11", 8},
        RoundTripCase{"largest qword", "Big", "18446744073709551615 --qword",
                      "REG_QWORD 18446744073709551615 (0xffffffffffffffff)",
                      "REG_QWORD 18446744073709551615 (0xffffffffffffffff)", REG_QWORD,
                      "\xff\xff\xff\xff\xff\xff\xff\xff", 8},
        RoundTripCase{"none with bytes", "Nothing", "\"0a 0b\" --none", "REG_NONE 0a 0b",
                      "REG_NONE 0a 0b", REG_NONE, "\x0a\x0b", 2},
        RoundTripCase{"none without bytes", "Nothing", "--none", "REG_NONE (no bytes)",
                      "REG_NONE (no bytes)", REG_NONE, "", 0},
        // stored as written, shown with its expansion
        RoundTripCase{"expandable string", "Path", "%DITOOL_TEST_VAR%\\x --expand-sz",
                      "REG_EXPAND_SZ %DITOOL_TEST_VAR%\\x (expands to C:\\expanded\\x)",
                      "REG_EXPAND_SZ %DITOOL_TEST_VAR%\\x (expands to C:\\expanded\\x)",
                      REG_EXPAND_SZ, "%DITOOL_TEST_VAR%\\x\0", 20},
        RoundTripCase{"multi string", "List", "a \"b c\" d --multi-sz",
                      "REG_MULTI_SZ [a] [b c] [d]", "REG_MULTI_SZ [a] [b c] [d]", REG_MULTI_SZ,
                      "a\0b c\0d\0\0", 9},
        RoundTripCase{"multi string without items", "None", "--multi-sz", "REG_MULTI_SZ (no items)",
                      "REG_MULTI_SZ (no items)", REG_MULTI_SZ, "\0", 1},
        RoundTripCase{"binary bytes", "Blob", "\"01 02 fF\" --binary", "REG_BINARY 01 02 ff",
                      "REG_BINARY 01 02 ff", REG_BINARY, "\1\2\xff", 3},
        RoundTripCase{"binary without bytes", "Nothing", "\"\" --binary", "REG_BINARY (no bytes)",
                      "REG_BINARY (no bytes)", REG_BINARY, "", 0}),
    ditest::CaseName());

// Names and texts of the registry with line breaks, the Unicode ones too,
// are quoted and escaped: a key, a value name, its data, each one line.
TEST_F(DitoolRegTest, LineBreaksInNamesAndTextsAreQuoted) {
    HKEY key = nullptr;
    // The key and its value are made through the Windows functions, so that the test covers how
    // ditool shows such names without relying on ditool to create them.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(Raw(), L"k\nfake = x", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // sizeof counts the terminating zero as well, which belongs to the data of a REG_SZ value.
    const wchar_t data[] = L"a\u2028b\u0085c";
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"n\u0085x", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(data), sizeof data));
    RegCloseKey(key);
    const std::string below = ToolPath() + "\\k\nfake = x";
    const Outcome list = DitoolUtf8("reg list \"" + below + "\"");
    EXPECT_EQ(0u, list.exitCode) << list.errors;
    std::string escaped; // the path as quoting shows it: its backslashes doubled
    for (char c : ToolPath())
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The key's path is the first line of the listing. It is quoted because of the line break in
    // it, and inside quotes every backslash is doubled, also the one before "k".
    EXPECT_EQ(0u, list.output.find("\"" + escaped + "\\\\k\\nfake = x\"\n")) << list.output;
    EXPECT_NE(std::string::npos,
              list.output.find("\n  \"n\\u0085x\" = REG_SZ \"a\\u2028b\\u0085c\"\n"))
        << list.output;
    // Without the escaping, the second half of the key's name would stand at the start of a line
    // and look like output of its own.
    EXPECT_EQ(0u, LinesBeginningWith(list.output, "fake")) << list.output;
    // The listing of the key above shows the same name as a subkey. The backslash that marks a
    // subkey follows the closing quote, so it is a single one and not part of the quoted name.
    const Outcome above = Reg("list " + ToolPath());
    EXPECT_NE(std::string::npos, above.output.find("\n  \"k\\nfake = x\"\\\n")) << above.output;
    // The name is given as the bytes C2 85 and has to find the value stored above under the
    // character U+0085.
    const Outcome get = DitoolUtf8("reg get \"" + below + "\" \"n\xC2\x85x\"");
    EXPECT_EQ("REG_SZ \"a\\u2028b\\u0085c\"\n", get.output) << get.errors;
}

TEST_F(DitoolRegTest, SetCreatesTheKeysOnTheWay) {
    // Neither A nor B exists before this run, so one set has to create two levels.
    const Outcome run = Reg("set " + ToolPath() + "\\A\\B n v --sz");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_TRUE(HasSubkey("A\\B"));
}

TEST_F(DitoolRegTest, RootNamesIgnoreCase) {
    // The length 2 takes in the literal's own terminating zero, so the value is stored as a
    // complete string.
    PutRaw("n", REG_SZ, std::string("v", 2));
    // Cuts off the four letters of "HKCU" and keeps the backslash after them, so that each
    // spelling of the root can be put in front.
    const std::string below = ToolPath().substr(4);
    for (const char* root : {"HKCU", "hkcu", "HKEY_CURRENT_USER", "hkey_Current_User"})
        EXPECT_EQ("REG_SZ v\n", Reg("get " + std::string(root) + below + " n").output) << root;
}

// Stored data that the typed reads do not take is shown as bytes.
TEST_F(DitoolRegTest, OtherTypesAndSizesAreShownAsBytes) {
    // A REG_DWORD has four bytes and a REG_QWORD eight. These values have two and three, so there
    // is no number to show, yet get still names the stored type and succeeds.
    PutRaw("Short", REG_DWORD, std::string("\1\2", 2));
    PutRaw("Wide", REG_QWORD, std::string("\1\2\3", 3));
    PutRaw("None", REG_NONE, std::string("\x7f", 1));
    EXPECT_EQ("REG_DWORD 01 02\n", Reg("get " + ToolPath() + " Short").output);
    EXPECT_EQ("REG_QWORD 01 02 03\n", Reg("get " + ToolPath() + " Wide").output);
    EXPECT_EQ("REG_NONE 7f\n", Reg("get " + ToolPath() + " None").output);
    // --binary shows the bytes of any type
    PutRaw("Text", REG_SZ, std::string("ab\0", 3));
    // The option changes only how the data is shown: the line still names the stored type, REG_SZ,
    // and the terminating zero appears as 00.
    EXPECT_EQ("REG_SZ 61 62 00\n", Reg("get " + ToolPath() + " Text --binary").output);
}

struct RegBadInputCase {
    const char* what;
    // KEY has to occur in it, and its first occurrence is the one replaced.
    const char* arguments; ///< with KEY for the test's key
    const char* text;
    // Has no default, unlike the code in BadInputCase, so each case states its own.
    unsigned code; ///< the exit code
};

class DitoolRegBadInputTest : public DitoolRegTest,
                              public testing::WithParamInterface<RegBadInputCase> {};

// The cases share the same prepared key: a proper dword, five bytes of binary data and a key with
// a subkey below it. The cases name these items, so renaming one here means changing the table
// too.
TEST_P(DitoolRegBadInputTest, OneLineOnStderrAndItsExitCode) {
    PutRaw("Count", REG_DWORD, std::string("\1\0\0\0", 4));
    // One byte more than a truth value or a dword has, so that reading it as either must be
    // refused.
    PutRaw("Long", REG_BINARY, std::string("\1\0\0\0\0", 5));
    MakeSubkey("Sub\\Inner");
    std::string arguments = GetParam().arguments;
    // Puts the real path in place of the three letters: "get KEY\Missing Count" becomes a get
    // below the test's own key. Without KEY in the text, find would give npos and replace would
    // throw std::out_of_range.
    arguments.replace(arguments.find("KEY"), 3, ToolPath());
    std::string text = GetParam().text;
    // The expected text need not name the key, as in "not a REG_DWORD", so this replacement
    // depends on finding it.
    if (text.find("KEY") != std::string::npos)
        text.replace(text.find("KEY"), 3, ToolPath());
    ExpectFailure(Reg(arguments), GetParam().code, "ditool reg", text);
    // nothing was changed
    EXPECT_EQ(ERROR_SUCCESS, GetRaw("Count").status);
    // The subkey is what the attempt to delete Sub must leave alone.
    EXPECT_TRUE(HasSubkey("Sub\\Inner"));
}

// The codes tell two kinds of failure apart: 3 when the key or value is not there, 1 when it is
// there but cannot be used as asked, such as a value of another type or a key that still has
// subkeys.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolRegBadInputTest,
    testing::Values(
        RegBadInputCase{"missing value", "get KEY Nope", "no value 'Nope' in KEY", 3},
        RegBadInputCase{"missing default value", "get KEY", "no value (default) in KEY", 3},
        RegBadInputCase{"dword read as text", "get KEY Count --sz",
                        "value Count is REG_DWORD, 4 bytes, not a text", 1},
        RegBadInputCase{"dword read as multi string", "get KEY Count --multi-sz",
                        "not a REG_MULTI_SZ", 1},
        RegBadInputCase{"dword read as truth value", "get KEY Count --bool",
                        "not a REG_BINARY truth value", 1},
        // more than four bytes are no truth value
        RegBadInputCase{"five bytes read as truth value", "get KEY Long --bool",
                        "REG_BINARY, 5 bytes, not a REG_BINARY", 1},
        RegBadInputCase{"five bytes read as dword", "get KEY Long --dword", "not a REG_DWORD", 1},
        RegBadInputCase{"get in a missing key", "get KEY\\Missing Count", "no key KEY\\Missing", 3},
        RegBadInputCase{"list a missing key", "list KEY\\Missing", "no key KEY\\Missing", 3},
        RegBadInputCase{"delete a missing value", "delete KEY Nope", "no value 'Nope' in KEY", 3},
        RegBadInputCase{"delete a missing key", "delete KEY\\Missing", "no key KEY\\Missing", 3},
        RegBadInputCase{"delete a key with subkeys", "delete KEY\\Sub",
                        "has subkeys: delete them first", 1}),
    ditest::CaseName());

// Two operands delete a value and one deletes a key. The value goes first and the key that held it
// stays, which the second command needs, as it deletes a subkey of it.
TEST_F(DitoolRegTest, DeleteRemovesAValueThenAKey) {
    PutRaw("Count", REG_DWORD, std::string("\1\0\0\0", 4));
    MakeSubkey("Sub");
    Outcome run = Reg("delete " + ToolPath() + " Count");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted value Count of " + ToolPath() + "\n", run.output);
    // Asks for the exact error, as any other failure to read would not prove that the value is
    // gone.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetRaw("Count").status);

    run = Reg("delete " + ToolPath() + "\\Sub");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted key " + ToolPath() + "\\Sub\n", run.output);
    EXPECT_FALSE(HasSubkey("Sub"));
}

TEST_F(DitoolRegTest, ListShowsKeyInformationValuesAndSubkeys) {
    PutRaw("Count", REG_DWORD, std::string("\x2a\0\0\0", 4));
    PutRaw("Title", REG_SZ, std::string("Widget\0", 7));
    // The second argument is the subkey's class. "Gadget" accounts for the longest class of 6, and
    // "Alpha" for the longest subkey name of 5. Beta is made before Alpha, so the order of the
    // listing cannot be the order of creation.
    MakeSubkey("Beta", "Gadget");
    MakeSubkey("Alpha");
    const Outcome run = Reg("list " + ToolPath());
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    // The time and the longest data vary and are matched by shape only; the other numbers are
    // fixed. The last group spells out "any character or a line break", because the dot does not
    // match a break.
    const std::regex shape(
        "(.*)\nclass: \\(none\\)\n"
        "last written: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\n"
        "subkeys: 2 \\(longest name 5, longest class 6\\)\n"
        "values: 2 \\(longest name 5, longest data [0-9]+ bytes\\)\n"
        "((?:.|\n)*)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.output, match, shape)) << run.output;
    EXPECT_EQ(ToolPath(), match[1].str());
    // the registry's own order: names sorted
    EXPECT_EQ("  Count = REG_DWORD 42 (0x0000002a)\n"
              "  Title = REG_SZ Widget\n"
              "  Alpha\\\n"
              "  Beta\\\n",
              match[2].str());
}

TEST_F(DitoolRegTest, TreeShowsEveryKeyBelow) {
    PutRaw("Top", REG_SZ, std::string("1\0", 2));
    MakeSubkey("A\\B");
    MakeSubkey("C");
    // ditool itself stores this value. PutRaw takes a value name and no subkey, and is used here
    // only for values directly in the test's key.
    ASSERT_EQ(0u, Reg("set " + ToolPath() + "\\A\\B Deep 0x10 --dword").exitCode);
    const Outcome run = Reg("tree " + ToolPath());
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // Each level is indented by two more blanks, and a key's values come before its subkeys. The
    // first line is the full path without a backslash at the end, while the keys below are bare
    // names with one.
    EXPECT_EQ(ToolPath() + "\n"
                           "  Top = REG_SZ 1\n"
                           "  A\\\n"
                           "    B\\\n"
                           "      Deep = REG_DWORD 16 (0x00000010)\n"
                           "  C\\\n",
              run.output);
}

// ---- Text that is not ASCII ---------------------------------------------------

TEST(DitoolUtf8, ArgsOfNonAsciiArgumentsComeBackWhole) {
    struct Case {
        const char* arguments;
        const char* output;
    };
    // The literals are passed on as UTF-8, so this source has to be compiled with UTF-8 as its
    // character set. The emoji is written as its four bytes F0 9F 98 80; it is U+1F600, which
    // takes two units in UTF-16 and so tests more than the other letters do.
    const Case cases[] = {
        {"args -- \"Grüß 日本\" Ωλ", "0: [ditool]\n1: [args]\n2: [--]\n3: [Grüß 日本]\n4: [Ωλ]\n"
                                     "rebuilt: ditool args -- \"Grüß 日本\" Ωλ\n"
                                     "quoted:  ditool args -- \"Grüß 日本\" Ωλ\n"},
        {"args \"p \\\"Жёлтый ж\\\" \xF0\x9F\x98\x80\"",
         "0: [p]\n1: [Жёлтый ж]\n2: [\xF0\x9F\x98\x80]\n"
         "rebuilt: p \"Жёлтый ж\" \xF0\x9F\x98\x80\n"
         "quoted:  p \"Жёлтый ж\" \xF0\x9F\x98\x80\n"},
    };
    for (const Case& c : cases) {
        // The first case reads ditool's own command line, the second a text handed over as a
        // single argument, so both ways in are checked for lost characters.
        const Outcome run = DitoolUtf8(c.arguments);
        EXPECT_EQ(0u, run.exitCode) << c.arguments << ": " << run.errors;
        EXPECT_EQ(c.output, run.output) << c.arguments;
    }
}

TEST_F(DitoolRegTest, NonAsciiKeyAndValueRoundTrip) {
    const std::string key = ToolPath() + "\\Schlüssel 日本";
    const Outcome set = DitoolUtf8("reg set \"" + key + "\" \"Name Ωλ\" \"Wert ж\" --sz");
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ("REG_SZ Wert ж\n", set.output);
    // stored under the names meant, as the text meant
    wchar_t stored[64] = {};
    // Counts bytes, not characters, and is overwritten with the size of the data read.
    DWORD size = sizeof stored;
    // Reads with the wide function and without ditool: had ditool stored the names in a wrong
    // encoding, its own get could still find them, but this call would not. RRF_RT_REG_SZ makes
    // the call fail for any other type.
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(Raw(), ditest::Wide("Schlüssel 日本").c_str(),
                           ditest::Wide("Name Ωλ").c_str(), RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_EQ(ditest::Wide("Wert ж"), stored);
    const Outcome get = DitoolUtf8("reg get \"" + key + "\" \"Name Ωλ\"");
    EXPECT_EQ(0u, get.exitCode) << get.errors;
    EXPECT_EQ("REG_SZ Wert ж\n", get.output);
}

TEST_F(DitoolRegTest, ListShowsNonAsciiNames) {
    const std::string key = ToolPath() + "\\Schlüssel 日本";
    ASSERT_EQ(0u, DitoolUtf8("reg set \"" + key + "\" \"Name Ωλ\" \"Wert ж\" --sz").exitCode);
    const Outcome parent = DitoolUtf8("reg list " + ToolPath());
    EXPECT_EQ(0u, parent.exitCode) << parent.errors;
    // The break before, the two blanks and the backslash and break after the name show that it is
    // listed whole, as a subkey.
    EXPECT_NE(std::string::npos, parent.output.find("\n  Schlüssel 日本\\\n")) << parent.output;
    const Outcome child = DitoolUtf8("reg list \"" + key + "\"");
    EXPECT_EQ(0u, child.exitCode) << child.errors;
    EXPECT_NE(std::string::npos, child.output.find("\n  Name Ωλ = REG_SZ Wert ж\n"))
        << child.output;
}

// Under a Japanese locale (ctest's di_command_line_cp932 runs this under code
// page 932) ditool still reads and writes UTF-8, by its manifest: a key
// named 表\ソx, whose characters end in 0x5C in code page 932, is stored
// under exactly that name, and list and delete find it.
TEST_F(DitoolRegTest, DoubleByteKeyNameRoundTrip) {
    // In code page 932 the first character is 95 5C and the second 83 5C, and 5C is also the
    // backslash. Code that splits the path byte by byte in that code page would cut both names in
    // two.
    const std::string key = ToolPath() + "\\表\\ソx";
    const Outcome set = DitoolUtf8("reg set \"" + key + "\" \"名前\" 1 --dword");
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    HKEY stored = nullptr;
    // Opened with the wide function, so the key has to exist under the exact Unicode names. The
    // test ends here if it does not, as the next call needs the handle.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(Raw(), ditest::Wide("表\\ソx").c_str(), 0, KEY_READ, &stored));
    DWORD data = 0, size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(stored, nullptr, ditest::Wide("名前").c_str(),
                                          RRF_RT_REG_DWORD, nullptr, &data, &size));
    RegCloseKey(stored);
    EXPECT_EQ(1u, data);
    // Lists the key above: the path now ends with the first character, and the second key has to
    // appear whole among the subkeys.
    const Outcome list = DitoolUtf8("reg list \"" + ToolPath() + "\\表\"");
    EXPECT_EQ(0u, list.exitCode) << list.errors;
    EXPECT_NE(std::string::npos, list.output.find("\n  ソx\\\n")) << list.output;
    EXPECT_EQ(0u, DitoolUtf8("reg delete \"" + key + "\"").exitCode);
    // Only the lower key is deleted by the command; the one above it is left to the fixture.
    // Opening the lower one has to fail now.
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExW(Raw(), ditest::Wide("表\\ソx").c_str(), 0, KEY_READ, &stored));
}

// A tree deeper than 512 levels (here a chain of keys made by the test) is
// shown down to level 512, and reported on stderr with exit code 1.
class DitoolRegTreeDepthTest : public DitoolRegTest,
                               public testing::WithParamInterface<unsigned> {};

TEST_P(DitoolRegTreeDepthTest, ShowsDownTo512LevelsAndReportsDeeper) {
    const unsigned levels = GetParam();
    // Starts at the fixture's own handle, which later code still uses. That is why the loop and
    // the line after it close every handle except this one.
    HKEY level = Raw();
    for (unsigned i = 0; i < levels; ++i) {
        HKEY next = nullptr;
        // Each key is made through the handle of the one above it. A single call can create only a
        // limited number of levels, and this way no path with hundreds of names is needed.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(level, "d", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &next, nullptr))
            << "level " << i + 1;
        // The upper handle can be closed as soon as the next key is open, since a registry handle
        // does not depend on its parent's. So no more than two handles of the chain are open at a
        // time.
        if (level != Raw())
            RegCloseKey(level);
        level = next;
    }
    if (level != Raw())
        RegCloseKey(level);

    const Outcome run = Reg("tree " + ToolPath());
    std::size_t shown = 0;
    // Every level of the chain is one line that ends in "d\", so the number of matches is the
    // number of levels shown. The first line, the path of the test's key, has no backslash at its
    // end and is not counted.
    for (std::size_t at = run.output.find("d\\\n"); at != std::string::npos;
         at = run.output.find("d\\\n", at + 1))
        ++shown;
    // With 512 levels the tree is complete and the run succeeds. From 513 on, ditool still prints
    // the first 512 levels and adds the failure, so the output is useful in both cases.
    if (levels <= 512) {
        EXPECT_EQ(0u, run.exitCode) << run.errors;
        EXPECT_EQ("", run.errors);
        EXPECT_EQ(levels, shown);
    } else {
        EXPECT_EQ(1u, run.exitCode);
        EXPECT_EQ(0u, run.errors.find("ditool reg: " + ToolPath() +
                                      " has keys more than 512 levels below it"))
            << run.errors;
        EXPECT_EQ(512u, shown);
    }
    // Two levels are enough to show the indentation; only the start of the output is printed on
    // failure, because the whole is very long.
    EXPECT_EQ(0u, run.output.find(ToolPath() + "\n  d\\\n    d\\\n")) << run.output.substr(0, 200);
}

// The greatest depth that is still shown whole, the first one beyond it, and one well beyond it.
INSTANTIATE_TEST_SUITE_P(Levels, DitoolRegTreeDepthTest, testing::Values(512u, 513u, 600u),
                         ditest::CaseName());

// A registry link (a key created with REG_OPTION_CREATE_LINK whose
// SymbolicLinkValue names another key) back to the test's key makes the
// tree loop: it is shown down to level 512 and reported like a deep tree.
TEST_F(DitoolRegTest, TreeThroughALinkThatLoops) {
    // The target of a registry link is a path in the kernel's own form. "HKCU" has no meaning
    // there, so the user's key has to be named in full.
    const std::wstring user = ditest::CurrentUserNtPath();
    ASSERT_FALSE(user.empty());
    HKEY link = nullptr;
    // The link is volatile, which keeps it in memory only: should it be left behind, it does not
    // outlast the loaded hive. KEY_CREATE_LINK is needed in addition, as KEY_ALL_ACCESS does not
    // include it.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(Raw(), "loop", 0, nullptr,
                              REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr));
    // The link goes before the fixture deletes the test's key, which would
    // otherwise follow it for ever.
    struct LinkRemover {
        HKEY link;
        // Runs when the test ends in any way, also when an assertion below returns early, and
        // before the fixture's TearDown. For this the object has to be declared right after the
        // link is created.
        ~LinkRemover() {
            using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
            // NtDeleteKey deletes the key that the handle stands for, which is the link itself,
            // while deleting by path would follow it to its target. It is looked up at run time in
            // ntdll.dll; the cast by way of void* avoids a compiler warning about unlike function
            // types.
            const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
            if (deleteKey)
                deleteKey(link);
            // Comes after the deletion, which works through this handle.
            RegCloseKey(link);
        }
    } remover{link};
    // Each character is widened by itself, which is right for ASCII only, so the test key's path
    // must not hold others.
    std::wstring target = user + L"\\";
    for (char c : Path())
        target += wchar_t(c);
    // The size leaves out the terminating zero: the target of a link is stored without one, and a
    // zero would count as part of the path.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                            reinterpret_cast<const BYTE*>(target.c_str()),
                                            static_cast<DWORD>(target.size() * sizeof(wchar_t))));
    // Checks the preparation before ditool runs. Only one key named loop exists, so three in a row
    // can be opened only if the link leads back to the test's key.
    ASSERT_TRUE(HasSubkey("loop\\loop\\loop")) << "the link does not lead back";

    const Outcome run = Reg("tree " + ToolPath());
    EXPECT_EQ(1u, run.exitCode);
    // The message has to mention the possible link, as the depth alone would not tell a user why a
    // small key seems endless.
    EXPECT_NE(std::string::npos, run.errors.find("a registry link may make it loop")) << run.errors;
    EXPECT_EQ(0u, run.output.find(ToolPath() + "\n  loop\\\n    loop\\\n"))
        << run.output.substr(0, 200);
}

} // namespace
