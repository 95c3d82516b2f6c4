// End-to-end tests of ditool on POSIX systems: each test runs the ditool
// program as a child with its own arguments and checks stdout, stderr and
// the exit code. The rows are those of the Windows tests that hold on every
// system (their command lines split as Windows' C runtime splits them),
// with the rows that only POSIX systems have.
#include "DitoolPosixRun.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using ditest::Ditool;
using ditest::DitoolArgs;
using ditest::ExpectFailure;
using ditest::Outcome;

// ---- Bad input ---------------------------------------------------------------------------

struct BadInputCase {
    // Tells the rows apart. GoogleTest wants the names of one suite's cases to be unique, so give
    // each new row words that no other row of this table has.
    const char* what;
    // A std::string and not a pointer, because the row with the overlong key name builds its line
    // at run time. The struct has to own that text, since the temporary it comes from is gone long
    // before the test runs.
    std::string arguments;
    // A command's own failures begin with its name, as "ditool url" does. Failures found before a
    // command is settled begin with plain "ditool", which is also the prefix for help on an
    // unknown command.
    const char* prefix; ///< how the line on stderr begins
    const char* text;   ///< what it says
    // Rows that leave this out expect 2, the code for a wrong command line. The rows with 3 name
    // something that does not exist: a key, a file, a directory or an error text. The two rows
    // with 1 are well-formed requests that cannot be carried out.
    unsigned code = 2;  ///< the exit code
};

// Holds no state of its own: each row becomes a separate test with its own run of ditool, so the
// rows do not depend on their order.
class DitoolPosixBadInputTest : public testing::TestWithParam<BadInputCase> {};

// Runs the row's line and hands the whole outcome to ExpectFailure, which gets the expected exit
// code, the beginning of the line on stderr and a text to find there. The row's text may be just a
// part of the message, as "must be relative" is.
TEST_P(DitoolPosixBadInputTest, OneLineOnStderrAndItsExitCode) {
    const BadInputCase& c = GetParam();
    ExpectFailure(Ditool(c.arguments), c.code, c.prefix, c.text);
}

// The limits are tested one step beyond the greatest valid input: 4294967296 is 2^32 for a
// REG_DWORD and for an error code, 18446744073709551616 is 2^64 for a REG_QWORD, and 256 letters
// stand against the 255 a key name may have. In the row with the empty key name the four
// backslashes of the source are two in the argument, with nothing between them. A row with a code
// other than 2 must give it as its last member.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixBadInputTest,
    testing::Values(
        BadInputCase{"no command", "", "ditool", "no command given"},
        BadInputCase{"unknown command", "frob", "ditool", "unknown command 'frob'"},
        BadInputCase{"help for an unknown command", "help frob", "ditool",
                     "unknown command 'frob'"},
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
        BadInputCase{"base for a URL with a host", "url http://h/x --base http://b/", "ditool url",
                     "must be relative"},
        BadInputCase{"relative base", "url /x --base /y", "ditool url", "must be relative"},
        BadInputCase{"subst without text", "subst", "ditool subst", "missing TEXT"},
        BadInputCase{"variable without equals sign", "subst x novalue", "ditool subst",
                     "'novalue' is not NAME=VALUE"},
        BadInputCase{"variable without a name", "subst x =v", "ditool subst", "has no name"},
        BadInputCase{"malformed start pattern", "subst x --start [", "ditool subst",
                     "pattern '[' is malformed"},
        BadInputCase{"empty end pattern", "subst x --end=", "ditool subst", "pattern is empty"},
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
        BadInputCase{"import of a missing file", "reg import /ditool-no-such-file.reg",
                     "ditool reg", "no file /ditool-no-such-file.reg", 3},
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
        BadInputCase{"version of a missing file", "version ditool-no-such-file.dll",
                     "ditool version", "ditool-no-such-file.dll", 3},
        BadInputCase{"error without a code", "error", "ditool error", "missing error CODE"},
        BadInputCase{"error code without digits", "error 0x", "ditool error",
                     "'0x' is not a valid error code"},
        BadInputCase{"error code too large", "error 4294967296", "ditool error",
                     "'4294967296' is too large for an error code (at most 4294967295)"},
        BadInputCase{"error code without text", "error 99999", "ditool error",
                     "no text for error 99999", 3},
        BadInputCase{"temp in a missing directory", "temp --dir /ditool-no-such-directory",
                     "ditool temp", "no directory /ditool-no-such-directory", 3},
        // only here: what the store would not keep
        BadInputCase{"set below HKDD", "reg set HKDD\\DITest n 1 --dword", "ditool reg",
                     "HKEY_DYN_DATA lives in the memory of each process", 1},
        BadInputCase{"delete below HKDD", "reg delete HKDD\\DITest", "ditool reg",
                     "what ditool wrote to HKDD\\DITest would be gone when it ends", 1}),
    ditest::CaseName());

// An argument that is no UTF-8 is refused as Windows refuses one that is no
// UTF-16: exit code 2, its index named; also as JSON when asked for.
TEST(DitoolPosixArguments, IllFormedUtf8IsRefusedWithItsIndex) {
    // Four ways to be ill-formed: a byte that UTF-8 does not use at all, a slash encoded in two
    // bytes instead of one, an encoded surrogate (U+D800), and a three-byte character cut off
    // after its second byte.
    for (const char* bytes : {"\xff", "a\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
        // The arguments are given one by one and not as a line to split, so the bytes reach the
        // child as they stand. The program's name is not counted: args is argument 1 and the bytes
        // are argument 2.
        const Outcome run = DitoolArgs({"args", bytes});
        ExpectFailure(run, 2, "ditool",
                      "argument 2 is not well-formed UTF-8 (it holds bytes that are no character)");
    }
    // Here the bad bytes come third, after --json and url, so the message must name argument 3.
    // That --json is obeyed shows that the options before the bad argument still count.
    const Outcome json = DitoolArgs({"--json", "url", "\xff"});
    EXPECT_EQ(2u, json.exitCode);
    // The error object is expected on stderr. If the text there is not JSON, parse throws and the
    // test fails at this line.
    const nlohmann::json error = nlohmann::json::parse(json.errors);
    EXPECT_EQ("argument 3 is not well-formed UTF-8 (it holds bytes that are no character)",
              error["error"])
        << json.errors;
    // The object repeats the exit code as a number, so a reader of the JSON does not need the
    // process's status.
    EXPECT_EQ(2, error["code"]);
}

// A character beyond the basic plane is one character, as a surrogate pair
// is on Windows.
TEST(DitoolPosixArguments, CharactersBeyondTheBasicPlaneComeBackWhole) {
    // One argument that args splits at its blank into two: a character of four UTF-8 bytes
    // (U+1F600) and a word that ends in one of two bytes. The blank also ends the escape \x80; a
    // letter c directly behind it would be read as another hexadecimal digit.
    const Outcome run = DitoolArgs({"args", "\xF0\x9F\x98\x80 caf\xC3\xA9"});
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // Position 0 means that the output begins with these two lines. What args prints after them,
    // the rebuilt and the quoted line, is left to the table of exact outputs.
    EXPECT_EQ(0u, run.output.find("0: [\xF0\x9F\x98\x80]\n1: [caf\xC3\xA9]\n")) << run.output;
}

// ---- Exact outputs -------------------------------------------------------------------------

struct OutputCase {
    const char* what;
    // Plain pointers are enough in this table, as its rows are made of string literals, which live
    // as long as the program.
    const char* arguments;
    // The whole of stdout with its last line break. It is compared with a std::string, so the
    // characters count and not the pointer.
    const char* output;
};

// Stateless like the fixture for bad input; the rows differ in their data alone.
class DitoolPosixOutputTest : public testing::TestWithParam<OutputCase> {};

// Success means three things here: exit code 0, nothing on stderr and stdout equal to the row's
// text to the last byte. A blank more in a column of the url output fails the row.
TEST_P(DitoolPosixOutputTest, PrintsExactlyThis) {
    const OutputCase& c = GetParam();
    const Outcome run = Ditool(c.arguments);
    // Printing stderr with a wrong exit code shows the reason ditool gave, which the comparison of
    // the outputs would not.
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    // A notice on stderr fails the test even when stdout is right, because callers may take any
    // text there for an error.
    EXPECT_EQ("", run.errors);
    EXPECT_EQ(c.output, run.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixOutputTest,
    testing::Values(
        OutputCase{"args with Windows quoting", R"(args "p \"x y\" z")",
                   "0: [p]\n1: [x y]\n2: [z]\n"
                   "rebuilt: p \"x y\" z\n"
                   "quoted:  p \"x y\" z\n"},
        OutputCase{"args whose lines begin with a quote", R"(args "\"C:\My Dir\p.exe\" a")",
                   "0: [C:\\My Dir\\p.exe]\n1: [a]\n"
                   "rebuilt: \"C:\\My Dir\\p.exe\" a\n"
                   "quoted:  \"C:\\My Dir\\p.exe\" a\n"},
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
        OutputCase{"subst known and unknown names", "subst \"Hello ${who}, ${nobody}\" who=world",
                   "Hello world, ${nobody}\n"},
        OutputCase{"subst innermost reference", "subst a${A${B}}c A=1 B=2", "a${A2}c\n"},
        OutputCase{"subst later value wins", "subst ${x}${y} x=1 x=${y} y=2", "${y}2\n"},
        OutputCase{"subst percent delimiters",
                   "subst \"%user% in %home%\" user=ann home=C:\\ann --start % --end %",
                   "ann in C:\\ann\n"},
        OutputCase{"subst angle delimiters and a name pattern",
                   "subst <a>-<b> a=1 b=2 --start=< --end=> --name=[a-z]", "1-2\n"},
        OutputCase{"subst operand after double dash", "subst -- --x", "--x\n"},
        // only here: a Win32 code with the text of the errno value it stands for
        OutputCase{"error text of a Win32 code", "error 5",
                   "5 (0x00000005): Permission denied.\n"}),
    ditest::CaseName());

// ---- Help, version and the system ------------------------------------------------------------

TEST(DitoolPosixHelp, VersionIsTheProjects) {
    // DI_TEST_VERSION must be a string literal, since the compiler joins it with its neighbours in
    // the expected line.
    const Outcome run = Ditool("--version");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("ditool " DI_TEST_VERSION "\n", run.output);
}

// The help of reg says what the store does not do.
TEST(DitoolPosixHelp, RegHelpNamesWhatTheStoreCannotDo) {
    // Phrases are looked for and not the whole help, so the text around them can change freely. A
    // phrase must stay on one line of the help, because a line break inside it would hide it from
    // find.
    const Outcome run = Ditool("reg --help");
    EXPECT_EQ(0u, run.exitCode);
    for (const char* text :
         {"no security descriptors", "no registry links", "no volatile keys",
          "HKDD lives in the memory of each process", "A REGEDIT4 file is read as UTF-8"})
        EXPECT_NE(std::string::npos, run.output.find(text)) << text;
}

// The embedded version block, the same as the Windows resource's.
TEST(DitoolPosixVersion, WithoutAFileReadsItsOwnBlock) {
    // Without a file operand the command describes the running program itself, which the first
    // line of the output says in place of a path.
    const Outcome run = Ditool("version");
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    // These three lines must open the output. Both versions are DI_TEST_VERSION with .0 added as
    // their last part.
    EXPECT_EQ(0u, run.output.find("file:               (this program)\n"
                                  "file version:       " DI_TEST_VERSION ".0\n"
                                  "product version:    " DI_TEST_VERSION ".0\n"))
        << run.output;
    // These lines are looked for anywhere after the head, so their order is free, but the blanks
    // that align the columns count.
    for (const char* line :
         {"translation:        0x0409 0x04b0 (US English, Unicode)\n",
          "  CompanyName:      di developers\n", "  FileDescription:  di command-line tool\n",
          "  ProductName:      di\n"})
        EXPECT_NE(std::string::npos, run.output.find(line)) << run.output;
}

// A file that is no Windows module has no version resource: refused, 1.
TEST(DitoolPosixVersion, FileThatIsNoModuleIsRefused) {
    // The file starts with MZ, the two letters that open a Windows executable, so a check of those
    // letters alone would take it for a module.
    const std::string file = DITOOL_TEST_DIR "/not-a-module.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before ditool is started on it.
    std::ofstream(file) << "MZ, but no more\n";
    // The path is both part of the line and the text expected in the message. It is put into the
    // line without quotes, so DITOOL_TEST_DIR has to be a path without blanks.
    ExpectFailure(Ditool("version " + file), 1, "ditool version", file);
    std::remove(file.c_str());
}

// The platform is reported as other, and the system's name is looked for in the additional text.
// The test expects Linux there and so belongs to systems with that kernel.
TEST(DitoolPosixSystem, OsNamesTheKernel) {
    const Outcome run = Ditool("--json os");
    // An assertion and not an expectation: after a failed run there would be no JSON on stdout for
    // the next lines to read.
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    const nlohmann::json json = ditest::JsonOf(run);
    EXPECT_EQ("other", json["platform"]);
    EXPECT_NE(std::string::npos, json["additional"].get<std::string>().find("Linux"));
}

// The name comes from the program's JSON, so the test checks the very file ditool chose and needs
// no guess about it.
TEST(DitoolPosixSystem, TempNamesAFileAndDeletesIt) {
    const Outcome run = Ditool("--json temp --dir " DITOOL_TEST_DIR);
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    const std::string file = ditest::JsonOf(run)["file"];
    // Position 0 shows that the file was named directly under the given directory, and that its
    // name begins with DI.
    EXPECT_EQ(0u, file.find(DITOOL_TEST_DIR "/DI")) << file;
    // Opening must fail: by the time Ditool returns, the program has ended and has to have deleted
    // its file.
    EXPECT_FALSE(std::ifstream(file).good());
}

// run passes its program's exit code on, and the codes of env for its own.
TEST(DitoolPosixRun, PassesTheExitCodeOn) {
    // The double dash ends ditool's own options, so -c goes to sh. The quotes keep exit 3 together
    // as the one argument that sh -c needs.
    EXPECT_EQ(3u, Ditool("run -- sh -c \"exit 3\"").exitCode);
    // With --json the child's two streams are collected into members of one object, so that stdout
    // stays a single JSON document.
    const Outcome json = Ditool("--json run -- sh -c \"echo out; echo err >&2\"");
    ASSERT_EQ(0u, json.exitCode) << json.errors;
    const nlohmann::json result = ditest::JsonOf(json);
    EXPECT_EQ("out\n", result["stdout"]);
    EXPECT_EQ("err\n", result["stderr"]);
    // The code env gives when it cannot find the program. It is ditool's own here, as no child ran
    // that could have returned it.
    EXPECT_EQ(127u, Ditool("run -- ditool-no-such-program").exitCode);
}

} // namespace
