// The version block and string table that di_add_version_info embeds: this
// test program carries its own (see CMakeLists.txt), and so does the
// fixture library, which DILoadString reads through its dlopen handle.
#include "di/DIE.h"
#include "di/DILoadString.h"
#include "di/DIVersionInfo.h"
#include "common/CaseName.h"
#include "internal/PeImage.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Appends whole ten-digit blocks until the text is at least length long, then cuts it to size.
// Digits(12) grows to 20 characters and returns "012345678901"; Digits(0) returns an empty string.
std::string Digits(unsigned length) {
    std::string s;
    while (s.size() < length)
        s += "0123456789";
    return s.substr(0, length);
}

// Counts copies of piece, not bytes: "日" takes three bytes in UTF-8, so 300 copies make the 900
// bytes that the row for id 104 is named after.
std::string Repeated(const std::string& piece, unsigned times) {
    std::string s;
    for (unsigned i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Built without a path, DIVersionInfo reads the running program's own block. The numbers here
// match the FileVersion and ProductVersion texts in the key rows below, so a change to the
// embedded versions has to be made in both places.
TEST(DIVersionInfoProgramTest, ReadsTheEmbeddedBlock) {
    const DIVersionInfo info;
    const DIVersionInfo::Version file = info.FileVersion();
    EXPECT_EQ(9, file.major);
    EXPECT_EQ(8, file.minor);
    EXPECT_EQ(7, file.release);
    EXPECT_EQ(6, file.build);
    const DIVersionInfo::Version product = info.ProductVersion();
    EXPECT_EQ(9, product.major);
    EXPECT_EQ(8, product.minor);
    EXPECT_EQ(0, product.release); // "9.8": missing numbers are 0
    EXPECT_EQ(0, product.build);
    EXPECT_EQ(0ul, info.Flags());
    EXPECT_EQ(0x40004ul, info.OS()); // the bytes a resource compiler writes
    EXPECT_EQ(1ul, info.Type());     // VFT_APP
    const RWTValVector<DIVersionInfo::Translation> pairs = info.Translations();
    // Ends the test on a wrong count, since pairs[0] below needs an element.
    ASSERT_EQ(1u, pairs.length());
    EXPECT_EQ(0x04B0u, pairs[0].code_page_id);
    EXPECT_EQ(0x0409u, pairs[0].language_id);
}

// The program's own file, named by a path, reads the same block; another
// program's file (no PE file) has none.
TEST(DIVersionInfoProgramTest, PathOfTheProgramItselfReadsTheBlock) {
    // /proc/self/exe is the kernel's link to the running executable, so the test need not know
    // where it was built.
    const DIVersionInfo info("/proc/self/exe");
    EXPECT_EQ(9, info.FileVersion().major);
    RWCString value;
    EXPECT_NE(0,
              info.Read("ProductName", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ("DI \"POSIX\" Tests", value.data());
    try {
        DIVersionInfo other(DI_TEST_PROBE_WITH);
        ADD_FAILURE() << "read another program's block";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::no_version_info, e.Reason());
    }
}

struct KeyCase {
    const char* what;
    const char* expected;
};

class DIVersionInfoProgramKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DIVersionInfoProgramKeyTest, WellKnownKey) {
    const DIVersionInfo info;
    // Starts with text in it, so that the comparison below also shows that Read replaces the value
    // and does not append to it.
    RWCString value("earlier");
    ASSERT_NE(0,
              info.Read(GetParam().what, value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ(GetParam().expected, value.data());
}

INSTANTIATE_TEST_SUITE_P(Keys, DIVersionInfoProgramKeyTest,
                         ::testing::Values(KeyCase{"ProductName", "DI \"POSIX\" Tests"},
                                           KeyCase{"FileDescription", "Modules tests, 日本語"},
                                           KeyCase{"CompanyName", "di developers"},
                                           KeyCase{"FileVersion", "9.8.7.6"},
                                           KeyCase{"ProductVersion", "9.8"},
                                           KeyCase{"Comments", "back\\slash\nand a line"}),
                         ditest::CaseName());

TEST(DIVersionInfoProgramTest, KeyMissingOrOtherTable) {
    const DIVersionInfo info;
    // Neither failed read may touch value: the first asks for a name the table lacks, the second
    // for a name that exists, but under a language the program declares no pair for. The one check
    // at the end covers both.
    RWCString value("earlier");
    EXPECT_EQ(
        0, info.Read("LegalCopyright", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_EQ(0, info.Read("ProductName", value, DIVersionInfo::german, DIVersionInfo::unicode));
    EXPECT_STREQ("earlier", value.data());
}

// expected is a std::string because some rows build it with Digits or Repeated; a plain pointer
// into those temporaries would dangle.
struct StringCase {
    const char* what;
    unsigned id;
    std::string expected;
};

class DILoadStringProgramTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(DILoadStringProgramTest, ReturnsTheWholeText) {
    EXPECT_EQ(GetParam().expected, DILoadString(GetParam().id, nullptr).std());
}

// The ids 0 and 65535 are the two ends of the 16-bit range; the long rows would show a text cut
// off at a fixed buffer size.
INSTANTIATE_TEST_SUITE_P(
    Strings, DILoadStringProgramTest,
    ::testing::Values(StringCase{"ten characters", 101, "ten chars!"},
                      StringCase{"three hundred", 102, Digits(300)},
                      StringCase{"five thousand", 103, Digits(5000)},
                      StringCase{"UTF-8 of 900 bytes", 104, Repeated("日", 300)},
                      StringCase{"id 0", 0, "zero"}, StringCase{"id 65535", 65535, "last"}),
    ditest::CaseName());

std::string NoString(unsigned id, const void* instance) {
    std::ostringstream expected;
    // id is written before std::hex takes effect and stays decimal, while the handle comes out in
    // hexadecimal: 999 with a null handle ends in "999, using the HINSTANCE, 0x0". The cast to an
    // integer avoids the library's own pointer format, which may add a prefix.
    expected << "DILoadString: Unable to load the string resource, " << id
             << ", using the HINSTANCE, 0x" << std::hex
             << reinterpret_cast<std::uintptr_t>(instance);
    return expected.str();
}

void ExpectNoString(unsigned id, HINSTANCE instance) {
    try {
        const RWCString text = DILoadString(id, instance);
        ADD_FAILURE() << "id " << id << " loaded " << text.data();
    } catch (const DIE& e) {
        EXPECT_EQ(0, e.Reason()) << id;
        EXPECT_EQ(NoString(id, instance), e.Explanation());
    }
}

TEST(DILoadStringFailureTest, MissingOrPastSixteenBits) {
    ExpectNoString(999, nullptr);
    // 0x10000 + 101 has 101 in its low 16 bits, and 0xFFFFFFFF has 65535 there. The program holds
    // both of those ids, so an id cut to 16 bits would load "ten chars!" or "last" instead of
    // failing.
    ExpectNoString(0x10000u + 101, nullptr);
    ExpectNoString(0xFFFFFFFFu, nullptr);
}

// A library's own table, through its dlopen handle; the program's table
// does not answer for it, nor it for the program.
TEST(DILoadStringLibraryTest, LibraryHandleReadsTheLibrarysTable) {
    void* const library = dlopen(DI_TEST_FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library);
    const HINSTANCE instance = static_cast<HINSTANCE>(library);
    EXPECT_EQ("from the library", DILoadString(201, instance).std());
    ExpectNoString(101, instance);
    ExpectNoString(201, nullptr);
    // Comes last, since the handle has to stay open for the lookups above.
    dlclose(library);
}

// A value that no loaded module's handle is names no module.
TEST(DILoadStringLibraryTest, OtherValueNamesNoModule) {
    int local = 0;
    // 101 is an id in the program's own table, so falling back to that table for an unknown handle
    // would show up as a loaded text.
    ExpectNoString(101, reinterpret_cast<HINSTANCE>(&local));
}

} // namespace

#ifdef DI_TEST_PE_SAME
// What this program embeds, seen as bytes.
extern "C" const unsigned char di_version_info_block[];
// The array is declared without a bound, so its length has to come from this variable.
extern "C" const unsigned long di_version_info_size;

namespace {

// The resource script that di_add_version_info writes on Windows, compiled
// by windres, holds the bytes that it embeds on POSIX systems.
TEST(DIVersionInfoProgramTest, EmbeddedBlockIsTheResourceCompilersBytes) {
    std::ifstream in(DI_TEST_PE_SAME, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::vector<unsigned char> resource;
    std::size_t size = 0;
    ASSERT_EQ(di::detail::PeRead::found,
              di::detail::ReadPeResource(file.data(), file.size(), 16, 1, 0xFFFF, resource, size));
    ASSERT_GE(resource.size(), 2u);
    // The block opens with its own length as a little-endian 16-bit word: the bytes 34 02 (hex)
    // give 0x0234. The comparison stops at that length, so whatever the resource holds after the
    // block is left out.
    const std::size_t root = resource[0] | resource[1] << 8;
    ASSERT_EQ(root, di_version_info_size);
    EXPECT_EQ(std::vector<unsigned char>(resource.begin(), resource.begin() + root),
              std::vector<unsigned char>(di_version_info_block,
                                         di_version_info_block + di_version_info_size));
}

} // namespace
#endif
