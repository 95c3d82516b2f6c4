// ditool reg on POSIX systems, end to end: the program runs as a child on
// the stores of this build tree (XDG_CONFIG_HOME, DI_REGISTRY_MACHINE_DIR)
// and each test works below a key of its own, read and written here through
// DIRegKey to see what ditool stored. The rows are the Windows tests'.
#include "DitoolPosixRegFixture.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

using ditest::Ditool;
using ditest::DitoolArgs;
using ditest::ExpectFailure;
using ditest::Outcome;

using ditest::DitoolPosixRegTest;

// ---- Set and get of every type -------------------------------------------------------------

struct RoundTripCase {
    const char* what;
    const char* name;    ///< the value's name ("" the default value)
    // The type flag must come last, as the test cuts it off from the last -- on.
    const char* setArgs; ///< after "reg set KEY NAME"
    const char* setLine; ///< what set prints (and get with the same type)
    const char* getLine; ///< what get prints by the stored type
    unsigned long type;  ///< the type stored
    const char* bytes;   ///< the bytes stored, as the ANSI calls of UTF-8 read them
    // Given apart because the bytes can hold NULs, and a C string would end at the first.
    unsigned length;     ///< their number
};

// A parameterized test's name has slashes in it, which the fixture's SetUp turns into underscores,
// so each case gets a single key level and a file name of its own.
class DitoolPosixRoundTripTest : public DitoolPosixRegTest,
                                 public testing::WithParamInterface<RoundTripCase> {};

TEST_P(DitoolPosixRoundTripTest, SetStoresTheTypeAndGetReadsItBack) {
    const RoundTripCase& c = GetParam();
    // An empty name is written as a pair of quotes, which the splitting turns into an empty
    // argument. Without them, hello in the default value row would move up into the place of the
    // name.
    const std::string name = *c.name ? c.name : "\"\"";
    const std::string flag =
        " " + std::string(c.setArgs).substr(std::string(c.setArgs).rfind("--"));

    const Outcome set = Reg("set " + ToolPath() + " " + name + " " + c.setArgs);
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ(std::string(c.setLine) + "\n", set.output);

    unsigned long type = ~0ul;
    std::string bytes;
    ASSERT_TRUE(GetRaw(c.name, type, bytes));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(std::string(c.bytes, c.length), bytes);

    // Without a flag the stored type decides, with one the type asked for. This matters for the
    // bool rows: Yes is stored as four bytes of REG_BINARY, which plain get shows as 01 00 00 00
    // and get --bool as true.
    EXPECT_EQ(std::string(c.getLine) + "\n", Reg("get " + ToolPath() + " " + name).output);
    EXPECT_EQ(std::string(c.setLine) + "\n", Reg("get " + ToolPath() + " " + name + flag).output);
}

// Numbers are stored with the lowest byte first: 0x1122334455667788 becomes 88 77 66 55 44 33 22
// 11. Texts count their closing NUL, so Widget Pro has 11 bytes. A multi string has a NUL after
// each item and one more at the end: a, b c and d take 2 + 4 + 2 + 1 = 9 bytes, and a list without
// items is that one NUL. The expansion to /expanded comes from DITOOL_TEST_VAR, which DitoolArgs
// sets for the child.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixRoundTripTest,
    testing::Values(
        RoundTripCase{"dword", "Count", "42 --dword", "REG_DWORD 42 (0x0000002a)",
                      "REG_DWORD 42 (0x0000002a)", REG_DWORD, "\x2a\0\0\0", 4},
        RoundTripCase{"largest dword", "Count", "0xFFFFFFFF --dword",
                      "REG_DWORD 4294967295 (0xffffffff)", "REG_DWORD 4294967295 (0xffffffff)",
                      REG_DWORD, "\xff\xff\xff\xff", 4},
        RoundTripCase{"true from yes", "Flag", "Yes --bool", "REG_BINARY true",
                      "REG_BINARY 01 00 00 00", REG_BINARY, "\1\0\0\0", 4},
        RoundTripCase{"false from off", "Flag", "off --bool", "REG_BINARY false",
                      "REG_BINARY 00 00 00 00", REG_BINARY, "\0\0\0\0", 4},
        RoundTripCase{"string with a blank", "Name", "\"Widget Pro\" --sz", "REG_SZ Widget Pro",
                      "REG_SZ Widget Pro", REG_SZ, "Widget Pro\0", 11},
        RoundTripCase{"default value", "", "hello --sz", "REG_SZ hello", "REG_SZ hello", REG_SZ,
                      "hello\0", 6},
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
        RoundTripCase{"expandable string", "Path", "%DITOOL_TEST_VAR%\\x --expand-sz",
                      "REG_EXPAND_SZ %DITOOL_TEST_VAR%\\x (expands to /expanded\\x)",
                      "REG_EXPAND_SZ %DITOOL_TEST_VAR%\\x (expands to /expanded\\x)", REG_EXPAND_SZ,
                      "%DITOOL_TEST_VAR%\\x\0", 20},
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

// ---- Bad input on a key that exists -------------------------------------------------------

struct RegBadInputCase {
    const char* what;
    // Every row must hold KEY: the test replaces the first one, and string::replace throws when
    // find has found none.
    const char* arguments; ///< with KEY for the test's key
    const char* text;
    unsigned code; ///< the exit code
};

class DitoolPosixRegBadInputTest : public DitoolPosixRegTest,
                                   public testing::WithParamInterface<RegBadInputCase> {};

TEST_P(DitoolPosixRegBadInputTest, OneLineOnStderrAndItsExitCode) {
    // The state all rows start from: a four-byte REG_DWORD, a REG_BINARY one byte too long for a
    // truth value, and the key Sub with a subkey, which delete must refuse. Key creates the whole
    // path, so Sub needs no call of its own.
    PutRaw("Count", REG_DWORD, std::string("\1\0\0\0", 4));
    PutRaw("Long", REG_BINARY, std::string("\1\0\0\0\0", 5));
    Key("Sub\\Inner");
    std::string arguments = GetParam().arguments;
    arguments.replace(arguments.find("KEY"), 3, ToolPath());
    std::string text = GetParam().text;
    if (text.find("KEY") != std::string::npos)
        text.replace(text.find("KEY"), 3, ToolPath());
    ExpectFailure(Reg(arguments), GetParam().code, "ditool reg", text);
    unsigned long type;
    std::string bytes;
    EXPECT_TRUE(GetRaw("Count", type, bytes));
    EXPECT_TRUE(HasSubkey("Sub\\Inner"));
}

// Code 3 stands for a key or value that does not exist, code 1 for a value that does not fit the
// type asked for or a key that still has subkeys. The row with five bytes read as a truth value
// has the right type, REG_BINARY, and fails by its length alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixRegBadInputTest,
    testing::Values(
        RegBadInputCase{"missing value", "get KEY Nope", "no value 'Nope' in KEY", 3},
        RegBadInputCase{"missing default value", "get KEY", "no value (default) in KEY", 3},
        RegBadInputCase{"dword read as text", "get KEY Count --sz",
                        "value Count is REG_DWORD, 4 bytes, not a text", 1},
        RegBadInputCase{"dword read as multi string", "get KEY Count --multi-sz",
                        "not a REG_MULTI_SZ", 1},
        RegBadInputCase{"dword read as truth value", "get KEY Count --bool",
                        "not a REG_BINARY truth value", 1},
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

// ---- Delete, list, tree ----------------------------------------------------------------------

TEST_F(DitoolPosixRegTest, DeleteRemovesAValueThenAKeyThenATree) {
    PutRaw("Count", REG_DWORD, std::string("\1\0\0\0", 4));
    Key("Sub");
    // Deep gets two levels below it, so a plain delete would be refused and --tree is needed.
    Key("Deep\\Er\\Est");
    Outcome run = Reg("delete " + ToolPath() + " Count");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted value Count of " + ToolPath() + "\n", run.output);
    unsigned long type;
    std::string bytes;
    // GetRaw opens the key through Key, which creates it when missing, so this shows that the
    // value is gone and says nothing about the key.
    EXPECT_FALSE(GetRaw("Count", type, bytes));

    run = Reg("delete " + ToolPath() + "\\Sub");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted key " + ToolPath() + "\\Sub\n", run.output);
    // HasSubkey opens the key for reading and takes the exception for absence; Key would create
    // the very thing being looked for.
    EXPECT_FALSE(HasSubkey("Sub"));

    run = Reg("delete --tree " + ToolPath() + "\\Deep");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted key " + ToolPath() + "\\Deep and every key below it\n", run.output);
    EXPECT_FALSE(HasSubkey("Deep"));
}

TEST_F(DitoolPosixRegTest, ListShowsKeyInformationValuesAndSubkeys) {
    PutRaw("Count", REG_DWORD, std::string("\x2a\0\0\0", 4));
    PutRaw("Title", REG_SZ, std::string("Widget\0", 7));
    // Beta is made before Alpha but listed after it, so the order shown is not that of creation.
    // Its class Gadget gives the longest class, 6 characters, and Alpha the longest name, 5.
    DIRegKey(Key(), "Beta", KEY_ALL_ACCESS, "Gadget", nullptr);
    Key("Alpha");
    const Outcome run = Reg("list " + ToolPath());
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    // A dot does not match a line end in this syntax, so the first group holds just the first
    // line, and the last group names the line end explicitly to collect all the rest. The time of
    // writing and the longest data are matched by their form alone.
    const std::regex shape(
        "(.*)\nclass: \\(none\\)\n"
        "last written: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\n"
        "subkeys: 2 \\(longest name 5, longest class 6\\)\n"
        "values: 2 \\(longest name 5, longest data [0-9]+ bytes\\)\n"
        "((?:.|\n)*)");
    // The matches point into run.output, which therefore has to outlive them.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.output, match, shape)) << run.output;
    EXPECT_EQ(ToolPath(), match[1].str());
    EXPECT_EQ("  Count = REG_DWORD 42 (0x0000002a)\n"
              "  Title = REG_SZ Widget\n"
              "  Alpha\\\n"
              "  Beta\\\n",
              match[2].str());
}

// Values come before subkeys at each level, and each level is set in by two more blanks. The value
// in B is written by ditool itself, into a key that exists already.
TEST_F(DitoolPosixRegTest, TreeShowsEveryKeyBelow) {
    PutRaw("Top", REG_SZ, std::string("1\0", 2));
    Key("A\\B");
    Key("C");
    ASSERT_EQ(0u, Reg("set " + ToolPath() + "\\A\\B Deep 0x10 --dword").exitCode);
    const Outcome run = Reg("tree " + ToolPath());
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ(ToolPath() + "\n"
                           "  Top = REG_SZ 1\n"
                           "  A\\\n"
                           "    B\\\n"
                           "      Deep = REG_DWORD 16 (0x00000010)\n"
                           "  C\\\n",
              run.output);
}

TEST_F(DitoolPosixRegTest, NonAsciiKeyAndValueRoundTrip) {
    const std::string below = ToolPath() + "\\Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    // DitoolArgs hands over each argument as it is; in a command line for Reg the blank in the
    // key's name would end the argument.
    const Outcome set =
        DitoolArgs({"reg", "set", below, "N\xC3\xA4me", "\xF0\x9F\x98\x80", "--sz"});
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ("REG_SZ \xF0\x9F\x98\x80\n", set.output);
    // read back whole, the character beyond the basic plane too
    unsigned long type;
    std::string bytes;
    ASSERT_TRUE(GetRaw("N\xC3\xA4me", type, bytes, "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_EQ(std::string("\xF0\x9F\x98\x80\0", 5), bytes);
    // names compare without case
    EXPECT_EQ("REG_SZ \xF0\x9F\x98\x80\n",
              DitoolArgs({"reg", "get", ToolPath() + "\\CAF\xC3\x89 \xE6\x97\xA5\xE6\x9C\xAC",
                          "n\xC3\x84ME"})
                  .output);
}

// ---- Export and import -------------------------------------------------------------------------

// Every value type the format names, and others by number, exported and
// imported under another key, read back byte for byte.
TEST_F(DitoolPosixRegTest, ExportThenImportGivesBackEveryValueType) {
    PutRaw("", REG_SZ, std::string("default\0", 8));
    PutRaw("sz", REG_SZ, std::string("a \"quoted\" \\ text\0", 19));
    PutRaw("expand", REG_EXPAND_SZ, std::string("%HOME%/x\0", 9));
    PutRaw("binary", REG_BINARY, std::string("\0\1\xfe\xff", 4));
    PutRaw("dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4));
    PutRaw("qword", REG_QWORD, std::string("\1\2\3\4\5\6\7\x8", 8));
    // The empty item in the middle must survive; a reader that stops at two NULs would lose three.
    PutRaw("multi", REG_MULTI_SZ, std::string("one\0\0three\0\0", 12));
    PutRaw("none", REG_NONE, std::string("\x7f", 1));
    PutRaw("empty none", REG_NONE, std::string());
    PutRaw("big endian", REG_DWORD_BIG_ENDIAN, std::string("\1\2\3\4", 4));
    PutRaw("link", REG_LINK, std::string("\\\0R\0", 4));
    PutRaw("type 1234", 1234, std::string("xyz", 3));
    PutRaw("\xE6\x97\xA5\xE6\x9C\xAC", REG_SZ, std::string("\xC3\xA9\xF0\x9F\x98\x80\0", 8));
    // Two bytes under a type that normally has four: the length must come back too, not filled up
    // to a full dword.
    PutRaw("short dword", REG_DWORD, std::string("\1\2", 2));
    DIRegKey(Key(), "src\\classy", KEY_ALL_ACCESS, "a class", nullptr);
    {
        DIRegKey deep = Key("src\\a\\b\\c");
        ASSERT_TRUE(deep.Write("n", 7ul));
    }
    // With --as the file names its keys below copy, so the import makes a second tree and leaves
    // the original to compare with. The copy lies below the exported key but does not exist yet,
    // so it is not in the file itself.
    const Outcome exported =
        Reg("export " + ToolPath() + " " + file_ + " --as " + ToolPath("copy"));
    ASSERT_EQ(0u, exported.exitCode) << exported.errors;
    // The keys are the test's own, src, classy, a, b and c; the values are the 14 written by
    // PutRaw above and n in c.
    EXPECT_EQ("exported 6 keys and 15 values of " + ToolPath() + " to " + file_ + "\n",
              exported.output);
    const Outcome imported = Reg("import " + file_);
    ASSERT_EQ(0u, imported.exitCode) << imported.errors;
    EXPECT_EQ("imported 6 keys and 15 values from " + file_ + "\n", imported.output);

    const Outcome original = Reg("tree " + ToolPath());
    const Outcome copy = Reg("tree " + ToolPath("copy"));
    ASSERT_EQ(0u, copy.exitCode) << copy.errors;
    // the copy's tree is the original's, without the copy itself
    std::string expected = original.output;
    // The original's tree now lists copy as a subkey, so that part is cut out of the expected
    // text. It ends before the next line that has an indent of just two blanks and then an s,
    // which is src; the lines inside copy are set in by four or more. After the cut, the path in
    // the first line is changed to the copy's.
    const std::size_t copyLine = expected.find("  copy\\\n");
    ASSERT_NE(std::string::npos, copyLine) << expected;
    const std::size_t next = expected.find("\n  s", copyLine);
    expected.erase(copyLine, next + 1 - copyLine);
    expected.replace(0, ToolPath().size(), ToolPath("copy"));
    EXPECT_EQ(expected, copy.output);
    // The trees compare what ditool prints; these values are also read through DIRegKey, to
    // compare the stored types and bytes.
    for (const char* name : {"", "sz", "binary", "multi", "empty none", "link", "type 1234",
                             "short dword", "big endian"}) {
        unsigned long type = 0, copyType = 1;
        std::string bytes, copyBytes;
        ASSERT_TRUE(GetRaw(name, type, bytes)) << name;
        ASSERT_TRUE(GetRaw(name, copyType, copyBytes, "copy")) << name;
        EXPECT_EQ(type, copyType) << name;
        EXPECT_EQ(bytes, copyBytes) << name;
    }
}

struct MalformedCase {
    const char* what;
    const char* body; ///< after the header line; KEY is the test's key
    const char* text; ///< the message, from "line N"
};

class DitoolPosixRegMalformedTest : public DitoolPosixRegTest,
                                    public testing::WithParamInterface<MalformedCase> {};

TEST_P(DitoolPosixRegMalformedTest, IsRefusedWithItsLineAndImportsNothing) {
    std::string body = GetParam().body;
    const std::string key = "HKEY_CURRENT_USER\\" + subkey_;
    // The step goes past the inserted path, as HKEY_CURRENT_USER itself contains KEY: searching
    // from the same place again would find it in the new text and never end.
    for (std::size_t at = 0; (at = body.find("KEY", at)) != std::string::npos; at += key.size())
        body.replace(at, 3, key);
    WriteFile("Windows Registry Editor Version 5.00\r\n\r\n" + body);
    const Outcome run = Reg("import " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(0u, run.errors.find("ditool reg: " + file_ + " " + GetParam().text)) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("(nothing was imported)")) << run.errors;
    EXPECT_FALSE(HasSubkey("a"));
    unsigned long type;
    std::string bytes;
    EXPECT_FALSE(GetRaw("first", type, bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixRegMalformedTest,
    testing::Values(
        MalformedCase{"unknown data", "[KEY]\r\n\"first\"=dword:1\r\n\"x\"=word:1\r\n",
                      "line 5: a value's data must be a quoted text, -, dword: or hex"},
        MalformedCase{"quote not closed", "[KEY\\a]\r\n\"x=\"abc\r\n",
                      "line 4: a value's name must be followed by ="},
        MalformedCase{"value before any key", "\"x\"=dword:1\r\n[KEY]\r\n",
                      "line 3: a value before the first [key]"},
        MalformedCase{"dword too long", "[KEY]\r\n\"first\"=dword:1\r\n\"x\"=dword:123456789\r\n",
                      "line 5: a dword must have 1 to 8 hexadecimal digits"},
        MalformedCase{"bad hexadecimal byte", "[KEY]\r\n\"x\"=hex:01,zz\r\n",
                      "line 4: 'z' where a hexadecimal byte belongs"},
        MalformedCase{"continued line at the end", "[KEY]\r\n\"first\"=hex:01,\\\r\n",
                      "line 4: a continued line is not followed by its rest"},
        MalformedCase{"odd UTF-16 bytes of a text", "[KEY]\r\n\"x\"=hex(2):41,00,42\r\n",
                      "line 4: the UTF-16 data of a text type has an odd number of bytes"},
        MalformedCase{"key line without its end", "[KEY\\a\r\n",
                      "line 3: a key line must end with ]"},
        MalformedCase{"unknown escape", "[KEY]\r\n\"x\"=\"a\\qb\"\r\n",
                      "line 4: unknown escape \\q in a quoted text"},
        MalformedCase{"key outside the roots", "[KEY\\a]\r\n\"first\"=\"1\"\r\n[NOWHERE\\x]\r\n",
                      "line 5: 'NOWHERE\\x' is not a key path"},
        // only here: what the store would not keep, refused before any write
        MalformedCase{"a key below HKDD", "[KEY\\a]\r\n\"first\"=\"1\"\r\n[HKDD\\x]\r\n",
                      "line 5: HKEY_DYN_DATA lives in the memory of each process"}),
    ditest::CaseName());

// A REGEDIT4 file is read as UTF-8 here: its text comes whole, and bytes
// that are no UTF-8 are refused with their line.
TEST_F(DitoolPosixRegTest, Regedit4IsReadAsUtf8) {
    const std::string key = "HKEY_CURRENT_USER\\" + subkey_;
    WriteFile("REGEDIT4\r\n\r\n[" + key + "]\r\n\"caf\xC3\xA9\"=\"\xE6\x97\xA5\"\r\n");
    const Outcome run = Reg("import " + file_);
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("REG_SZ \xE6\x97\xA5\n",
              DitoolArgs({"reg", "get", ToolPath(), "caf\xC3\xA9"}).output);

    WriteFile("REGEDIT4\r\n\r\n[" + key + "\\a]\r\n\"x\"=\"1\"\r\n\"caf\xE9\"=\"x\"\r\n");
    const Outcome refused = Reg("import " + file_);
    EXPECT_EQ(1u, refused.exitCode);
    EXPECT_EQ(0u, refused.errors.find("ditool reg: " + file_ + " line 5: ")) << refused.errors;
    EXPECT_FALSE(HasSubkey("a"));
}

// A failure only the store reports (data above 64 MiB as stored: a text of
// 33 Mi characters, UTF-16LE there) undoes what the import had written:
// the value it changed has its old data again, the key it made is gone.
TEST_F(DitoolPosixRegTest, ImportFailureOfTheStoreUndoesTheImport) {
    PutRaw("kept", REG_SZ, std::string("old\0", 4));
    const std::string key = "HKEY_CURRENT_USER\\" + subkey_;
    std::string body =
        "REGEDIT4\r\n\r\n[" + key + "]\r\n\"kept\"=\"new\"\r\n[" + key + "\\made]\r\n\"big\"=\"";
    // 33 Mi characters of two bytes each come to 66 MiB, just above the limit.
    body.append(std::size_t(33) << 20, 'a');
    body += "\"\r\n";
    WriteFile(body);
    const Outcome run = Reg("import " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("line 6: cannot write value big")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("the changes made before it were undone"))
        << run.errors;
    unsigned long type;
    std::string data;
    ASSERT_TRUE(GetRaw("kept", type, data));
    EXPECT_EQ(std::string("old\0", 4), data);
    EXPECT_FALSE(HasSubkey("made"));
}

// ---- Watch
// ---------------------------------------------------------------------------------------

// The store has watches: reg watch runs, ends at its timeout without a
// change, and names a key that does not exist.
TEST_F(DitoolPosixRegTest, WatchRunsOnTheStore) {
    // SetUp has deleted the test's key, and a watch needs one that exists, as the last check
    // shows.
    Key();
    const Outcome quiet = Reg("watch " + ToolPath() + " --timeout 1");
    EXPECT_EQ(0u, quiet.exitCode) << quiet.errors;
    EXPECT_EQ("", quiet.output);
    ExpectFailure(Reg("watch " + ToolPath("missing") + " --timeout 1"), 3, "ditool reg",
                  "no key " + ToolPath("missing"));
}

// A ditool watch is woken by a write of another process (this test): the
// value is written again until the watch, armed at some point, has seen one
// and ended.
TEST_F(DitoolPosixRegTest, WatchSeesAWriteOfAnotherProcess) {
    Key();
    // Started by hand because Reg returns only when the child has ended or its time is up, and
    // here the test must write while the watch runs.
    DICommandLine line("");
    for (const std::string& argument :
         {std::string(DITOOL_PATH), std::string("reg"), std::string("watch"), ToolPath(),
          std::string("--count"), std::string("1"), std::string("--timeout"), std::string("60000")})
        line.AppendArgument(RWCString(argument.c_str()));
    DIChildProcess watch(line);
    watch.Output(DIChildProcess::pipe);
    watch.Start();
    bool ended = false;
    // A write made before the watch is armed goes unnoticed, and the test cannot see when that
    // moment comes, so it writes a new number each round. 1200 waits of 50 add up to the 60000
    // given as --timeout.
    for (unsigned long round = 0; round < 1200 && !ended; ++round) {
        DIRegKey key = Key();
        ASSERT_TRUE(key.Write("n", round));
        ended = watch.Wait(50) != 0;
    }
    RWCString output, errors;
    ASSERT_TRUE(watch.Communicate("", output, errors, 10000));
    EXPECT_EQ(0u, watch.ExitCode());
    // With --count 1 the watch ends at the first change it sees, so there is one line however many
    // writes were made.
    EXPECT_EQ("change 1: " + ToolPath() + "\n", output.std());
}

} // namespace
