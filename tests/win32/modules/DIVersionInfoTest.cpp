// DIVersionInfo against fixture modules whose version resources the build
// compiles (see fixtures/).
#include "di/DIVersionInfo.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const std::string kModule = ditest::ProgramBesideMe("di_fixture_module.dll");

TEST(DIVersionInfoTest, FixedInformation) {
    const DIVersionInfo info(kModule.c_str());
    const DIVersionInfo::Version file = info.FileVersion();
    EXPECT_EQ(1, file.major);
    EXPECT_EQ(2, file.minor);
    EXPECT_EQ(3, file.release);
    EXPECT_EQ(4, file.build);
    const DIVersionInfo::Version product = info.ProductVersion();
    EXPECT_EQ(5, product.major);
    EXPECT_EQ(6, product.minor);
    EXPECT_EQ(7, product.release);
    EXPECT_EQ(8, product.build);
    EXPECT_EQ(0x03ul, info.Flags()); // flags 0x2B, mask 0x17
    EXPECT_EQ(static_cast<unsigned long>(VOS_NT_WINDOWS32), info.OS());
    EXPECT_EQ(static_cast<unsigned long>(VFT_DLL), info.Type());
    EXPECT_EQ(5ul, info.Subtype());
}

struct ReadCase {
    const char* name;
    DIVersionInfo::language language;
    DIVersionInfo::code_page page;
    const char* expected; // null: not found, value untouched
};

const ReadCase kReads[] = {
    {"ProductName", DIVersionInfo::us_english, DIVersionInfo::unicode, "Fixture Product"},
    {"ProductName", DIVersionInfo::german, DIVersionInfo::multilingual, "Fixture Produkt"},
    // a name only the other table has
    {"FileDescription", DIVersionInfo::german, DIVersionInfo::multilingual, nullptr},
    {"NoSuchName", DIVersionInfo::us_english, DIVersionInfo::unicode, nullptr},
    // no table for this pair
    {"ProductName", DIVersionInfo::french, DIVersionInfo::unicode, nullptr},
    // a language the enumeration does not name
    {"ProductName", static_cast<DIVersionInfo::language>(0x0416), DIVersionInfo::unicode, nullptr},
};

TEST(DIVersionInfoTest, ReadByLanguageAndCodePage) {
    const DIVersionInfo info(kModule.c_str());
    for (const ReadCase& c : kReads) {
        RWCString value("earlier");
        const int found = info.Read(c.name, value, c.language, c.page);
        if (c.expected) {
            EXPECT_NE(0, found) << c.name;
            EXPECT_STREQ(c.expected, value.data()) << c.name;
        } else {
            EXPECT_EQ(0, found) << c.name << " " << c.language;
            EXPECT_STREQ("earlier", value.data()) << c.name;
        }
    }
}

TEST(DIVersionInfoTest, TranslationsInResourceOrder) {
    const DIVersionInfo info(kModule.c_str());
    const RWTValVector<DIVersionInfo::Translation> pairs = info.Translations();
    ASSERT_EQ(2u, pairs.length());
    EXPECT_EQ(0x04B0u, pairs[0].code_page_id);
    EXPECT_EQ(0x0409u, pairs[0].language_id);
    EXPECT_EQ(0x04E4u, pairs[1].code_page_id);
    EXPECT_EQ(0x0407u, pairs[1].language_id);
}

struct FailureCase {
    std::string path;
    DIVersionInfoE::reason reason;
    std::string explanation;
};

TEST(DIVersionInfoTest, ConstructionFailures) {
    std::string dir = ditest::ProgramBesideMe("");
    dir.pop_back(); // the program's directory, without its final backslash
    const std::string missing = ditest::ProgramBesideMe("di_no_such_module.dll");
    const std::string plain = ditest::ProgramBesideMe("di_fixture_plain.dll");
    const FailureCase cases[] = {
        {dir, DIVersionInfoE::file_not_found, "Unable to locate " + dir}, // a directory
        {missing, DIVersionInfoE::file_not_found, "Unable to locate " + missing},
        {plain, DIVersionInfoE::no_version_info, "Cannot read version information from " + plain},
    };
    for (const FailureCase& c : cases) {
        try {
            DIVersionInfo info(c.path.c_str());
            ADD_FAILURE() << "read " << c.path;
        } catch (const DIVersionInfoE& e) {
            EXPECT_EQ(c.reason, e.Reason()) << c.path;
            EXPECT_EQ(c.explanation, e.Explanation());
        }
    }
}

// Bare names resolved through the search path (the program's directory),
// with the current directory elsewhere.
class DIVersionInfoSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetCurrentDirectoryA(MAX_PATH, saved_);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        ASSERT_TRUE(SetCurrentDirectoryA(temp));
    }
    void TearDown() override { SetCurrentDirectoryA(saved_); }

    char saved_[MAX_PATH] = {};
};

TEST_F(DIVersionInfoSearchTest, BareNameIsFoundOnTheSearchPath) {
    const DIVersionInfo info("di_fixture_module.dll");
    EXPECT_EQ(1, info.FileVersion().major);
}

TEST_F(DIVersionInfoSearchTest, LaterFailureNamesTheFullPath) {
    try {
        DIVersionInfo info("di_fixture_plain.dll");
        FAIL() << "read a module without a version resource";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::no_version_info, e.Reason());
        const std::string full = ditest::ProgramBesideMe("di_fixture_plain.dll");
        EXPECT_STRCASEEQ(("Cannot read version information from " + full).c_str(), e.Explanation());
    }
}

// Without a path the program reads its own resource, however its command
// line names it.
TEST(DIVersionInfoOwnProgramTest, ArgumentZeroOrTheProgramsOwnFile) {
    const std::string app = ditest::ProgramBesideMe("di_fixture_app.exe");
    const char* const lines[] = {
        "\"APP\"",                          // the full path, as Windows starts programs
        "di_fixture_app",                   // no extension: no file of that name
        "tool --flag",                      // a name that is no file at all
        "no\\such\\dir\\di_fixture_app.exe" // a relative path that leads nowhere
    };
    for (std::string line : lines) {
        const std::size_t at = line.find("APP");
        if (at != std::string::npos)
            line.replace(at, 3, app);
        const ditest::ChildResult child = ditest::RunChild(app, line);
        EXPECT_EQ(0u, child.exitCode) << line;
        EXPECT_EQ("9.8.7.6 Fixture App", child.output) << line;
    }
}

} // namespace
