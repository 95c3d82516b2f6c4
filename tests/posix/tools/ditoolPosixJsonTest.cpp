// ditool's --json on POSIX systems: the document each command gives beside
// its text, for the commands and the registry values of the Windows tests'
// rows.
#include "DitoolPosixRegFixture.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ditest::Ditool;
using ditest::DitoolPosixRegTest;
using ditest::JsonOf;
using ditest::Outcome;

/// The command run twice, as text and with --json; both must succeed.
struct Both {
    Outcome text;
    nlohmann::json json;
};

// Each form runs in a process of its own, so the command must give the same answer twice: the
// callers pass args, subst, error and reg get, list and tree. A failed check is noted and the
// function goes on, since gtest's ASSERT macros cannot stand in a function that returns a value.
Both RunBoth(const std::string& arguments) {
    Both both{Ditool(arguments), nlohmann::json()};
    EXPECT_EQ(0u, both.text.exitCode) << arguments << ": " << both.text.errors;
    const Outcome json = Ditool(arguments + " --json");
    EXPECT_EQ(0u, json.exitCode) << arguments << ": " << json.errors;
    EXPECT_EQ("", json.errors);
    both.json = JsonOf(json);
    return both;
}

TEST(DitoolPosixJson, ArgsGivesTheArgumentsInOrder) {
    // After the command line is split, ditool has one argument, p "x y" z, because a backslash
    // before a quote makes the quote literal. The args command splits that text again, and the
    // blank between x and y stays inside one element.
    const Both run = RunBoth("args \"p \\\"x y\\\" z\"");
    EXPECT_EQ(nlohmann::json::array({"p", "x y", "z"}), run.json["arguments"]);
}

TEST(DitoolPosixJson, SubstGivesTheText) {
    const Both run = RunBoth("subst \"Hello ${who}\" who=world");
    EXPECT_EQ(run.text.output, run.json["text"].get<std::string>() + "\n");
}

TEST(DitoolPosixJson, ErrorGivesCodeAndText) {
    const Both run = RunBoth("error 0x5");
    EXPECT_EQ(5, run.json["code"]);
    // The message is taken from the JSON, so the test fixes the form around it, a decimal number
    // and eight hexadecimal digits, and not the system's wording.
    EXPECT_EQ("5 (0x00000005): " + run.json["text"].get<std::string>() + "\n", run.text.output);
}

TEST(DitoolPosixJson, FailureIsAnObjectOnStderr) {
    // Here --json stands before the command, where RunBoth puts it last. RunBoth would not do, as
    // it expects exit code 0. The parse below takes the whole of stderr, so a stray line beside
    // the object would throw and fail the test.
    const Outcome run = Ditool("--json reg get HKCU\\Software\\DITest\\ditool-no-such-key x");
    EXPECT_EQ(3u, run.exitCode);
    const nlohmann::json error = nlohmann::json::parse(run.errors);
    EXPECT_EQ("ditool reg", error["command"]);
    EXPECT_EQ(3, error["code"]);
    EXPECT_EQ("no key HKCU\\Software\\DITest\\ditool-no-such-key", error["error"]);
}

struct JsonValueCase {
    const char* what;
    const char* setArgs; ///< after "reg set KEY v"
    const char* text;    ///< what get prints
    nlohmann::json data; ///< the "data" of get --json
    const char* type;
};

class DitoolPosixJsonValueTest : public DitoolPosixRegTest,
                                 public testing::WithParamInterface<JsonValueCase> {};

TEST_P(DitoolPosixJsonValueTest, GetGivesTheDataAsItsKind) {
    const JsonValueCase& c = GetParam();
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " v " + c.setArgs).exitCode);
    const Both run = RunBoth("reg get " + ToolPath() + " v");
    EXPECT_EQ(std::string(c.text) + "\n", run.text.output);
    EXPECT_EQ(c.data, run.json["data"]);
    EXPECT_EQ(c.type, run.json["type"]);
    EXPECT_EQ("v", run.json["name"]);
    EXPECT_EQ(ToolPath(), run.json["key"]);
}

// The largest qword does not fit a signed 64-bit number, hence the ull literal. A line break is
// printed as \n in the text but comes back as a real one in the JSON, and binary data is a string
// of hexadecimal digits without blanks. Empty text and REG_NONE without bytes both give an empty
// string, so the type tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixJsonValueTest,
    testing::Values(
        JsonValueCase{"dword", "42 --dword", "REG_DWORD 42 (0x0000002a)", 42, "REG_DWORD"},
        JsonValueCase{"qword", "0xffffffffffffffff --qword",
                      "REG_QWORD 18446744073709551615 (0xffffffffffffffff)",
                      18446744073709551615ull, "REG_QWORD"},
        JsonValueCase{"text with a line break", "\"a\nb = c\" --sz", "REG_SZ \"a\\nb = c\"",
                      "a\nb = c", "REG_SZ"},
        JsonValueCase{"empty text", "\"\" --sz", "REG_SZ \"\"", "", "REG_SZ"},
        JsonValueCase{"multi string", "a \"b]\" --multi-sz", "REG_MULTI_SZ [a] [\"b]\"]",
                      nlohmann::json::array({"a", "b]"}), "REG_MULTI_SZ"},
        JsonValueCase{"binary", "\"00 ff\" --binary", "REG_BINARY 00 ff", "00ff", "REG_BINARY"},
        JsonValueCase{"none", "--none", "REG_NONE (no bytes)", "", "REG_NONE"}),
    ditest::CaseName());

TEST_F(DitoolPosixRegTest, ListAndTreeGiveEveryValueAndSubkey) {
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " \"\" top --sz").exitCode);
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " \"a = b\" 1 --dword").exitCode);
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + "\\Sub\\Deep x \"\" --sz").exitCode);

    const Both list = RunBoth("reg list " + ToolPath());
    EXPECT_EQ(ToolPath(), list.json["key"]);
    EXPECT_EQ(2, list.json["value_count"]);
    EXPECT_EQ(1, list.json["subkey_count"]);
    EXPECT_EQ(nlohmann::json::array({"Sub"}), list.json["subkeys"]);
    // Asserted, because the lines below index into the array.
    ASSERT_EQ(2u, list.json["values"].size());
    EXPECT_EQ("", list.json["values"][0]["name"]);
    EXPECT_EQ("top", list.json["values"][0]["data"]);
    EXPECT_EQ("a = b", list.json["values"][1]["name"]);
    // The text searched for begins and ends with a line end, so it must match a whole line. In the
    // next check the name a = b is quoted, which keeps its equals sign apart from the one before
    // the data.
    EXPECT_NE(std::string::npos, list.text.output.find("\n  (default) = REG_SZ top\n"));
    EXPECT_NE(std::string::npos,
              list.text.output.find("\n  \"a = b\" = REG_DWORD 1 (0x00000001)\n"));

    const Both tree = RunBoth("reg tree " + ToolPath());
    EXPECT_EQ(ToolPath() + "\n"
                           "  (default) = REG_SZ top\n"
                           "  \"a = b\" = REG_DWORD 1 (0x00000001)\n"
                           "  Sub\\\n"
                           "    Deep\\\n"
                           "      x = REG_SZ \"\"\n",
              tree.text.output);
    const nlohmann::json& deep = tree.json["subkeys"][0]["subkeys"][0];
    EXPECT_EQ("Sub", tree.json["subkeys"][0]["name"]);
    EXPECT_EQ("Deep", deep["name"]);
    EXPECT_EQ("x", deep["values"][0]["name"]);
    EXPECT_EQ("", deep["values"][0]["data"]);
    EXPECT_TRUE(deep["subkeys"].empty());
}

/// The bytes of a literal, NULs inside and its last one left out.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    // The length is passed because a string made from the pointer alone would end at the first
    // NUL. N counts the literal's closing NUL: a\0b has N = 4 and gives 3 bytes.
    return std::string(text, N - 1);
}

struct MultiCase {
    const char* what;
    std::string bytes; ///< stored as REG_MULTI_SZ
    const char* text;  ///< after "REG_MULTI_SZ"
    nlohmann::json items;
};

class DitoolPosixJsonMultiTest : public DitoolPosixRegTest,
                                 public testing::WithParamInterface<MultiCase> {};

TEST_P(DitoolPosixJsonMultiTest, EveryItemIsShown) {
    const MultiCase& c = GetParam();
    PutRaw("v", REG_MULTI_SZ, c.bytes);
    const std::string line = std::string("REG_MULTI_SZ") + c.text;
    // Once by the stored type and once with the type asked for; both must read the items alike.
    for (const char* type : {"", " --multi-sz"}) {
        const Both get = RunBoth("reg get " + ToolPath() + " v" + type);
        EXPECT_EQ(line + "\n", get.text.output) << type;
        EXPECT_EQ(c.items, get.json["data"]) << type;
    }
    const Both list = RunBoth("reg list " + ToolPath());
    EXPECT_NE(std::string::npos, list.text.output.find("\n  v = " + line + "\n"))
        << list.text.output;
    EXPECT_EQ(c.items, list.json["values"][0]["data"]);
}

// One NUL ends an item, and an item may be empty: a, NUL, NUL, b gives a, an empty item and b. The
// last item counts without its NUL too, as in a, NUL, b. Bytes that are all NULs give no items
// rather than a row of empty ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolPosixJsonMultiTest,
    testing::Values(
        MultiCase{"empty item inside", Bytes("a\0\0b\0\0"), " [a] [] [b]",
                  nlohmann::json::array({"a", "", "b"})},
        MultiCase{"empty items first", Bytes("\0\0a\0\0"), " [] [] [a]",
                  nlohmann::json::array({"", "", "a"})},
        MultiCase{"no final NUL", Bytes("a\0b"), " [a] [b]", nlohmann::json::array({"a", "b"})},
        MultiCase{"only NULs", Bytes("\0\0\0"), " (no items)", nlohmann::json::array()}),
    ditest::CaseName());

TEST_F(DitoolPosixRegTest, SetAndDeleteSayWhatTheyDid) {
    const Outcome set = Ditool("reg set " + ToolPath() + " n 7 --dword --json");
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ(7, JsonOf(set)["data"]);
    // Run once and not through RunBoth, as a second delete of the same value would find nothing
    // and end with code 3.
    const Outcome deleted = Ditool("reg delete " + ToolPath() + " n --json");
    ASSERT_EQ(0u, deleted.exitCode) << deleted.errors;
    EXPECT_EQ("value", JsonOf(deleted)["deleted"]);
    EXPECT_EQ("n", JsonOf(deleted)["name"]);
}

} // namespace
