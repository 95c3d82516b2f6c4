// ditool --json: every command that prints gives one JSON document on stdout
// that says what its text says; a failure gives {"error", "code"} on stderr.
#include "DitoolRun.h"
#include "common/CaseName.h"
#include "support/RegistryTest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ditest::Ditool;
using ditest::JsonOf;
using ditest::Outcome;

/// The "label: value" lines of a text, by label (first one wins).
std::map<std::string, std::string> Fields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && line[0] != ' ') {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' ') == std::string::npos
                               ? value.size()
                               : value.find_first_not_of(' '));
            fields.emplace(line.substr(0, colon), value);
        }
        at = end + 1;
    }
    return fields;
}

/// The command run twice, as text and with --json; both must succeed.
struct Both {
    Outcome text;
    nlohmann::json json;
};

Both RunBoth(const std::string& arguments) {
    Both both{Ditool(arguments), nlohmann::json()};
    EXPECT_EQ(0u, both.text.exitCode) << arguments << ": " << both.text.errors;
    const Outcome json = Ditool(arguments + " --json");
    EXPECT_EQ(0u, json.exitCode) << arguments << ": " << json.errors;
    EXPECT_EQ("", json.errors);
    both.json = JsonOf(json);
    return both;
}

TEST(DitoolJson, UrlGivesTheComponentsAndRepairs) {
    const Both run = RunBoth("url http://[::1]:8080/x");
    const auto fields = Fields(run.text.output);
    EXPECT_EQ(fields.at("url"), run.json["url"]);
    EXPECT_EQ(fields.at("host"), run.json["host"]);
    EXPECT_EQ(fields.at("tail"), run.json["tail"]);
    EXPECT_EQ(fields.at("protocol separator"), run.json["protocol_separator"]);
    EXPECT_EQ(fields.at("valid") == "yes", run.json["valid"]);
    EXPECT_EQ(fields.at("complete") == "yes", run.json["complete"]);
    ASSERT_EQ(2u, run.json["repairs"].size());
    EXPECT_EQ("::1]:8080", run.json["repairs"][0]["dropped"]);
    EXPECT_EQ(8, run.json["repairs"][0]["at"]);
    EXPECT_EQ("", run.json["repairs"][0]["added"]);
    EXPECT_NE(std::string::npos, run.text.output.find("  dropped \"::1]:8080\" at 8\n"));
}

TEST(DitoolJson, UrlWithABase) {
    const Both run = RunBoth("url /docs/ --base https://example.com/old/");
    EXPECT_EQ(Fields(run.text.output).at("with base"), run.json["with_base"]);
    EXPECT_TRUE(run.json["repairs"].empty());
}

TEST(DitoolJson, ArgsGivesTheArgumentsInOrder) {
    const Both run = RunBoth("args \"p \\\"x y\\\" z\"");
    EXPECT_EQ(nlohmann::json::array({"p", "x y", "z"}), run.json["arguments"]);
    const auto fields = Fields(run.text.output);
    EXPECT_EQ(fields.at("rebuilt"), run.json["rebuilt"]);
    EXPECT_EQ(fields.at("quoted"), run.json["quoted"]);
}

TEST(DitoolJson, SubstGivesTheText) {
    const Both run = RunBoth("subst \"Hello ${who}\" who=world");
    EXPECT_EQ(run.text.output, run.json["text"].get<std::string>() + "\n");
}

TEST(DitoolJson, ErrorGivesCodeAndText) {
    const Both run = RunBoth("error 0x5");
    EXPECT_EQ(5, run.json["code"]);
    EXPECT_EQ("5 (0x00000005): " + run.json["text"].get<std::string>() + "\n", run.text.output);
}

TEST(DitoolJson, OsGivesNumbers) {
    const Both run = RunBoth("os");
    const auto fields = Fields(run.text.output);
    EXPECT_EQ(fields.at("version"), std::to_string(run.json["major"].get<int>()) + "." +
                                        std::to_string(run.json["minor"].get<int>()));
    EXPECT_EQ(0u, fields.at("build").find(std::to_string(run.json["build"].get<unsigned long>())));
    EXPECT_EQ(0u, fields.at("platform").find(run.json["platform"].get<std::string>()));
}

TEST(DitoolJson, TempGivesTheNames) {
    const Both run = RunBoth("temp");
    const auto fields = Fields(run.text.output);
    EXPECT_EQ(fields.at("temporary directory"), run.json["temporary_directory"]);
    EXPECT_EQ(fields.at("current directory"), run.json["current_directory"]);
    EXPECT_EQ(false, run.json["kept"]);
    EXPECT_EQ(0u, run.json["file"].get<std::string>().find(fields.at("temporary directory")));
}

TEST(DitoolJson, VersionGivesTheResource) {
    const Both run = RunBoth("version di_fixture_module.dll");
    const auto fields = Fields(run.text.output);
    EXPECT_EQ(fields.at("file version"), run.json["file_version"]);
    EXPECT_EQ(fields.at("product version"), run.json["product_version"]);
    EXPECT_EQ(3, run.json["flags"]);
    EXPECT_EQ(2, run.json["type"]);
    ASSERT_EQ(2u, run.json["translations"].size());
    EXPECT_EQ(0x0409, run.json["translations"][0]["language"]);
    EXPECT_EQ("Fixture module", run.json["translations"][0]["items"]["FileDescription"]);
    EXPECT_EQ("Fixture Produkt", run.json["translations"][1]["items"]["ProductName"]);
}

TEST(DitoolJson, HelpIsItsText) {
    const Both run = RunBoth("reg --help");
    EXPECT_EQ(run.text.output, run.json["help"]);
}

TEST(DitoolJson, VersionOption) {
    const Both run = RunBoth("--version");
    EXPECT_EQ("ditool " + run.json["version"].get<std::string>() + "\n", run.text.output);
}

// A failure: the same exit code, and the text's line as JSON on stderr.
TEST(DitoolJson, FailureIsAnObjectOnStderr) {
    for (const char* arguments : {"reg get HKCU\\Software\\DITest\\NoSuchKey x", "url", "frob"}) {
        const Outcome text = Ditool(arguments);
        const Outcome json = Ditool(std::string(arguments) + " --json");
        EXPECT_EQ(text.exitCode, json.exitCode) << arguments;
        EXPECT_EQ("", json.output) << arguments;
        const nlohmann::json error = nlohmann::json::parse(json.errors, nullptr, false);
        ASSERT_TRUE(error.is_object()) << json.errors;
        EXPECT_EQ(static_cast<int>(text.exitCode), error["code"]) << arguments;
        EXPECT_EQ(text.errors, error["command"].get<std::string>() + ": " +
                                   error["error"].get<std::string>() + "\n")
            << arguments;
    }
}

// ---- The registry ---------------------------------------------------------------------

class DitoolJsonRegTest : public ditest::RegistryTest {
protected:
    std::string ToolPath() const { return "HKCU\\" + Path(); }
};

struct JsonValueCase {
    const char* what;
    const char* setArgs; ///< after "reg set KEY v"
    const char* text;    ///< what get prints
    nlohmann::json data; ///< the "data" of get --json
    const char* type;
};

class DitoolJsonValueTest : public DitoolJsonRegTest,
                            public testing::WithParamInterface<JsonValueCase> {};

TEST_P(DitoolJsonValueTest, GetGivesTheDataAsItsKind) {
    const JsonValueCase& c = GetParam();
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " v " + c.setArgs).exitCode);
    const Both run = RunBoth("reg get " + ToolPath() + " v");
    EXPECT_EQ(std::string(c.text) + "\n", run.text.output);
    EXPECT_EQ(c.data, run.json["data"]);
    EXPECT_EQ(c.type, run.json["type"]);
    EXPECT_EQ("v", run.json["name"]);
    EXPECT_EQ(ToolPath(), run.json["key"]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolJsonValueTest,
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

TEST_F(DitoolJsonRegTest, ListAndTreeGiveEveryValueAndSubkey) {
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " \"a = b\" 1 --dword").exitCode);
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + " \"\" top --sz").exitCode);
    ASSERT_EQ(0u, Ditool("reg set " + ToolPath() + "\\Sub\\Deep x \"\" --sz").exitCode);

    const Both list = RunBoth("reg list " + ToolPath());
    EXPECT_EQ(ToolPath(), list.json["key"]);
    EXPECT_EQ(2, list.json["value_count"]);
    EXPECT_EQ(1, list.json["subkey_count"]);
    EXPECT_EQ(nlohmann::json::array({"Sub"}), list.json["subkeys"]);
    ASSERT_EQ(2u, list.json["values"].size());
    EXPECT_EQ("", list.json["values"][0]["name"]);
    EXPECT_EQ("top", list.json["values"][0]["data"]);
    EXPECT_EQ("a = b", list.json["values"][1]["name"]);
    // the text form quotes the name that holds " = "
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

// A REG_MULTI_SZ shows every item of its data, empty ones inside the list
// too (the shape of PendingFileRenameOperations), in get, in list and in
// JSON alike; the NULs that end the list are no items.
/// The bytes of a literal, NULs inside and its last one left out.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

struct MultiCase {
    const char* what;
    std::string bytes; ///< stored as REG_MULTI_SZ
    const char* text;  ///< after "REG_MULTI_SZ"
    nlohmann::json items;
};

class DitoolJsonMultiTest : public DitoolJsonRegTest,
                            public testing::WithParamInterface<MultiCase> {};

TEST_P(DitoolJsonMultiTest, EveryItemIsShown) {
    const MultiCase& c = GetParam();
    PutRaw("v", REG_MULTI_SZ, c.bytes);
    const std::string line = std::string("REG_MULTI_SZ") + c.text;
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

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolJsonMultiTest,
    testing::Values(
        MultiCase{"empty item inside", Bytes("a\0\0b\0\0"), " [a] [] [b]",
                  nlohmann::json::array({"a", "", "b"})},
        MultiCase{"empty items first", Bytes("\0\0a\0\0"), " [] [] [a]",
                  nlohmann::json::array({"", "", "a"})},
        MultiCase{"rename pairs", Bytes("\\??\\C:\\old\0\0\\??\\C:\\x\0!\\??\\C:\\y\0\0"),
                  " [\\??\\C:\\old] [] [\\??\\C:\\x] [!\\??\\C:\\y]",
                  nlohmann::json::array({"\\??\\C:\\old", "", "\\??\\C:\\x", "!\\??\\C:\\y"})},
        MultiCase{"no final NUL", Bytes("a\0b"), " [a] [b]", nlohmann::json::array({"a", "b"})},
        MultiCase{"only NULs", Bytes("\0\0\0"), " (no items)", nlohmann::json::array()}),
    ditest::CaseName());

// get --multi-sz of another type is refused, as before.
TEST_F(DitoolJsonRegTest, MultiOfATextIsRefused) {
    PutRaw("v", REG_SZ, std::string("a\0", 2));
    const Outcome run = Ditool("reg get " + ToolPath() + " v --multi-sz");
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.errors.find("not a REG_MULTI_SZ")) << run.errors;
}

TEST_F(DitoolJsonRegTest, SetAndDeleteSayWhatTheyDid) {
    const Outcome set = Ditool("reg set " + ToolPath() + " n 7 --dword --json");
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    EXPECT_EQ(7, JsonOf(set)["data"]);
    const Outcome deleted = Ditool("reg delete " + ToolPath() + " n --json");
    ASSERT_EQ(0u, deleted.exitCode) << deleted.errors;
    EXPECT_EQ("value", JsonOf(deleted)["deleted"]);
    EXPECT_EQ("n", JsonOf(deleted)["name"]);
}

} // namespace
