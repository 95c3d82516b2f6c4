// DIVersionInfo reading Windows modules on a POSIX system: the fixture
// modules that the MinGW tools build from the Windows tests' resource
// scripts (PE32 and PE32+), and copies of them broken one place at a time.
#include "di/DIVersionInfo.h"
#include "common/CaseName.h"
#include "internal/PeImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The fixture folder of each architecture.
const char* const kFolders[] = {DI_TEST_PE_I686, DI_TEST_PE_X86_64};

std::string Fixture(const char* folder, const char* name) {
    return std::string(folder) + "/di_pe_" + name + ".dll";
}

// Runs each test once per architecture. The parameter is the architecture's name, which Folder()
// turns into an index: "i686" gives 0, and any other name gives 1, so a third architecture needs
// more than a new row.
class DIVersionInfoPeTest : public ::testing::TestWithParam<const char*> {
protected:
    // The folder of the architecture the row names.
    const char* Folder() const { return kFolders[std::strcmp(GetParam(), "i686") == 0 ? 0 : 1]; }
    std::string Module() const { return Fixture(Folder(), "module"); }
};

TEST_P(DIVersionInfoPeTest, FixedInformation) {
    const DIVersionInfo info(Module().c_str());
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
    // The flags count only where the mask has a bit set: 0x2B is 101011 and 0x17 is 010111 in
    // binary, which leaves 000011, or 0x03.
    EXPECT_EQ(0x03ul, info.Flags()); // flags 0x2B, mask 0x17
    EXPECT_EQ(0x40004ul, info.OS()); // VOS_NT_WINDOWS32
    EXPECT_EQ(2ul, info.Type());     // VFT_DLL
    EXPECT_EQ(5ul, info.Subtype());
}

struct ReadCase {
    const char* what;
    const char* name;
    DIVersionInfo::language language;
    DIVersionInfo::code_page page;
    const char* expected; // null: not found, value untouched
};

// The Japanese row reads a table that the resource holds but does not list: Translations() reports
// just the US English and German pairs, so Read must look at the tables themselves and not at that
// list. The rows with a null result cover a name missing from an existing table as well as a table
// that does not exist.
const ReadCase kReads[] = {
    {"us english unicode", "ProductName", DIVersionInfo::us_english, DIVersionInfo::unicode,
     "Fixture Product"},
    {"german multilingual", "ProductName", DIVersionInfo::german, DIVersionInfo::multilingual,
     "Fixture Produkt"},
    {"name matched without case", "PRODUCTNAME", DIVersionInfo::us_english, DIVersionInfo::unicode,
     "Fixture Product"},
    {"table not declared, UTF-8", "ProductName", DIVersionInfo::japanese, DIVersionInfo::unicode,
     "日本語の製品 Grüße Ωλ"},
    {"name only the other table has", "FileDescription", DIVersionInfo::german,
     DIVersionInfo::multilingual, nullptr},
    {"no such name", "NoSuchName", DIVersionInfo::us_english, DIVersionInfo::unicode, nullptr},
    {"no table for the pair", "ProductName", DIVersionInfo::french, DIVersionInfo::unicode,
     nullptr},
    {"language not named", "ProductName", static_cast<DIVersionInfo::language>(0x0416),
     DIVersionInfo::unicode, nullptr},
};

TEST_P(DIVersionInfoPeTest, ReadByLanguageAndCodePage) {
    const DIVersionInfo info(Module().c_str());
    for (const ReadCase& c : kReads) {
        // A fresh value for each row, so that a failed read can be told from one that left an
        // earlier row's text behind.
        RWCString value("earlier");
        const int found = info.Read(c.name, value, c.language, c.page);
        if (c.expected) {
            EXPECT_NE(0, found) << c.what;
            EXPECT_STREQ(c.expected, value.data()) << c.what;
        } else {
            EXPECT_EQ(0, found) << c.what;
            EXPECT_STREQ("earlier", value.data()) << c.what;
        }
    }
}

// Each pair is split into its code page and its language; together they name a table, as 0x0409
// and 0x04B0 do for "040904B0".
TEST_P(DIVersionInfoPeTest, TranslationsInResourceOrder) {
    const DIVersionInfo info(Module().c_str());
    const RWTValVector<DIVersionInfo::Translation> pairs = info.Translations();
    ASSERT_EQ(2u, pairs.length());
    EXPECT_EQ(0x04B0u, pairs[0].code_page_id);
    EXPECT_EQ(0x0409u, pairs[0].language_id);
    EXPECT_EQ(0x04E4u, pairs[1].code_page_id);
    EXPECT_EQ(0x0407u, pairs[1].language_id);
}

// Texts that hold line breaks come back whole; one with an unpaired
// surrogate, which UTF-8 cannot hold, is not found.
TEST_P(DIVersionInfoPeTest, HostileTexts) {
    const DIVersionInfo info(Fixture(Folder(), "hostile").c_str());
    RWCString value("earlier");
    ASSERT_NE(0,
              info.Read("ProductName", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    // The text carries a line break followed by what looks like a line of a version report; it has
    // to arrive as plain data, unchanged.
    EXPECT_STREQ("Widget\r\nfile version:       9.9.9.9", value.data());
    ASSERT_NE(0, info.Read("Comments", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ("one\u2028two\u0085six\u2029ten", value.data());
    EXPECT_EQ(
        0, info.Read("FileDescription", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    // value still holds the Comments text from the read before, which shows that the failed read
    // wrote nothing, not even the part ahead of the bad character.
    EXPECT_STREQ("one\u2028two\u0085six\u2029ten", value.data());
}

INSTANTIATE_TEST_SUITE_P(Architectures, DIVersionInfoPeTest, ::testing::Values("i686", "x86_64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The folder of the i686 fixtures for the rest.
std::string Folder() {
    // Inside DIVersionInfoPeTest the member function of the same name hides this one, so those
    // tests follow their parameter while the others stay with i686.
    return kFolders[0];
}

// A file of the test's own, named for the process (tests run in parallel).
class TempFile {
public:
    // The stream closes at the end of the constructor, so the bytes are on file before Path() is
    // handed to a reader. The tag keeps two files of one test apart, as in ConstructionFailures,
    // where both exist at once. An empty vector leaves a file of length 0.
    TempFile(const std::string& tag, const Bytes& bytes)
        : path_(::testing::TempDir() + "di_version_" + tag + "_" + std::to_string(getpid()) +
                ".dll") {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // The destructor removes the file, so a copy going out of scope would delete it while the
    // other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty vector, not an error; callers notice when the
// headers or a key are then not found in it.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the explanation apart from the path because the two can differ: a bare name found through
// PATH is reported by its full path. what appears in the failure messages alone, to tell the rows
// apart.
void ExpectThrows(const std::string& path, DIVersionInfoE::reason reason,
                  const std::string& explanation, const char* what) {
    try {
        DIVersionInfo info(path.c_str());
        ADD_FAILURE() << "read " << path << " (" << what << ")";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(reason, e.Reason()) << what;
        EXPECT_EQ(explanation, e.Explanation()) << what;
    }
}

TEST(DIVersionInfoFailureTest, ConstructionFailures) {
    const std::string missing = Folder() + "/di_no_such_module.dll";
    const std::string plain = Fixture(Folder().c_str(), "plain");
    const TempFile text("text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'u', 'l', 'e'});
    const TempFile empty("empty", Bytes());
    // A directory and a device do exist, yet both are expected to be reported like a missing file.
    // Regular files without version data, whether a real module, plain text or empty, give
    // no_version_info instead.
    ExpectThrows(Folder(), DIVersionInfoE::file_not_found, "Unable to locate " + Folder(),
                 "a directory");
    ExpectThrows(missing, DIVersionInfoE::file_not_found, "Unable to locate " + missing,
                 "a missing file");
    ExpectThrows(plain, DIVersionInfoE::no_version_info,
                 "Cannot read version information from " + plain, "a module without one");
    ExpectThrows(text.Path(), DIVersionInfoE::no_version_info,
                 "Cannot read version information from " + text.Path(), "not a module");
    ExpectThrows(empty.Path(), DIVersionInfoE::no_version_info,
                 "Cannot read version information from " + empty.Path(), "an empty file");
    ExpectThrows("/dev/null", DIVersionInfoE::file_not_found, "Unable to locate /dev/null",
                 "a device");
}

// Bare names are looked up on PATH, with the current directory elsewhere.
class DIVersionInfoSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null buffer getcwd allocates the result itself, so it has to be released with
        // free once it is copied.
        char* const current = getcwd(nullptr, 0);
        ASSERT_NE(nullptr, current);
        saved_ = current;
        std::free(current);
        const char* const path = std::getenv("PATH");
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        savedPath_ = path ? path : "";
        ASSERT_EQ(0, chdir("/"));
        // The first entry does not exist, so the lookup has to go on past a failed directory to
        // reach the fixtures.
        setenv("PATH", ("/nonexistent:" + Folder()).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        EXPECT_EQ(0, chdir(saved_.c_str()));
    }

    std::string saved_, savedPath_;
};

TEST_F(DIVersionInfoSearchTest, BareNameIsFoundOnTheSearchPath) {
    const DIVersionInfo info("di_pe_module.dll");
    EXPECT_EQ(1, info.FileVersion().major);
}

// The file is found by the search and fails afterwards, so the message must hold the folder it was
// found in, not the bare name the caller gave.
TEST_F(DIVersionInfoSearchTest, LaterFailureNamesTheFullPath) {
    ExpectThrows("di_pe_plain.dll", DIVersionInfoE::no_version_info,
                 "Cannot read version information from " + Folder() + "/di_pe_plain.dll",
                 "found on the path");
}

// The crafted copies: the fixture module with its resource bytes patched,
// each breaking one rule of the block's structure.
unsigned Word(const Bytes& b, std::size_t at) {
    // Little-endian, as PE files store their numbers: the bytes 34 02 (hex) give 0x0234. The
    // caller has to keep at + 1 inside the vector.
    return b[at] | b[at + 1] << 8;
}

// Stores the low byte first, the reverse of Word. Just 16 bits are kept, so a larger value loses
// its upper part.
void PutWord(Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<unsigned char>(value & 0xFF);
    b[at + 1] = static_cast<unsigned char>(value >> 8);
}

// The start of the node whose UTF-16 key is key, in the bytes.
std::size_t NodeOf(const Bytes& bytes, const std::string& key) {
    std::string wide;
    // The added terminator is part of the search, so a longer key that merely starts with key does
    // not match. Each character becomes itself and a zero byte, which is right for ASCII keys.
    for (char c : key + '\0') {
        wide += c;
        wide += '\0';
    }
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t at = all.find(wide);
    EXPECT_NE(std::string::npos, at) << key;
    // Three 16-bit words stand before the key: the node's length, its value's length and its type.
    // Stepping back 6 bytes therefore gives the node's start, where the patches below write the
    // length at +0 and the value's length at +2. A missing key has already failed the test, and 0
    // keeps the offset inside the file.
    return at == std::string::npos ? 0 : at - 6;
}

struct CraftCase {
    const char* what;
    std::function<void(Bytes&, std::size_t)> patch; // the file, the resource's offset in it
};

// The offsets follow from the node layout. The root has 6 bytes of header and 32 of key
// ("VS_VERSION_INFO" and its terminator), 38 in all, padded to 40, so the fixed part starts with
// its signature at r + 40. That part is 52 bytes long and ends at 92, past a root cut to 64. A
// node of length 0 would keep a walk that steps by node length in one place.
const CraftCase kCrafts[] = {
    {"root twice the resource", [](Bytes& f, std::size_t r) { PutWord(f, r, 2 * Word(f, r)); }},
    {"root past the copy", [](Bytes& f, std::size_t r) { PutWord(f, r, 0xFFFC); }},
    {"fixed part cut short by its node", [](Bytes& f, std::size_t r) { PutWord(f, r, 64); }},
    {"fixed part without its signature", [](Bytes& f, std::size_t r) { f[r + 40] ^= 0xFF; }},
    {"key without its terminator",
     [](Bytes& f, std::size_t) {
         const std::size_t node = NodeOf(f, "Translation");
         // "Translation" has 11 characters, or 22 bytes, so its terminator lies at node + 6 + 22.
         // Everything from there to the node's end becomes 'X', leaving no terminator inside the
         // node.
         for (std::size_t at = node + 6 + 22; at < node + Word(f, node); at += 2)
             PutWord(f, at, 'X');
     }},
    {"Translation of odd length",
     [](Bytes& f, std::size_t) { PutWord(f, NodeOf(f, "Translation") + 2, 7); }},
    {"text longer than its node",
     [](Bytes& f, std::size_t) { PutWord(f, NodeOf(f, "ProductName") + 2, 0x400); }},
    {"node of length 0", [](Bytes& f, std::size_t) { PutWord(f, NodeOf(f, "ProductName"), 0); }},
    {"table longer than its parent",
     [](Bytes& f, std::size_t) { PutWord(f, NodeOf(f, "040904B0"), 0x1F0); }},
};

class DIVersionInfoCraftedTest : public ::testing::TestWithParam<CraftCase> {};

TEST_P(DIVersionInfoCraftedTest, BrokenResourceIsRefusedAsUnreadable) {
    Bytes file = ReadAll(Fixture(Folder().c_str(), "module"));
    // The key of the root node is "VS_VERSION_INFO", so NodeOf gives the start of the resource
    // itself, the second argument of each patch.
    GetParam().patch(file, NodeOf(file, "VS_VERSION_INFO"));
    const TempFile crafted("crafted", file);
    // read_failed, not no_version_info: the module and its resource are found, and it is the block
    // inside that breaks a rule.
    ExpectThrows(crafted.Path(), DIVersionInfoE::read_failed,
                 "Unable to read version information for the readable file, " + crafted.Path(),
                 GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Crafts, DIVersionInfoCraftedTest, ::testing::ValuesIn(kCrafts),
                         ditest::CaseName());

// The fixture with the data entry of its version resource claiming another
// extent (patch gets the entry's rva and size, and the image's size), or
// with its headers broken.
struct ExtentCase {
    // Also used as the tag in the temporary file's name, so it must hold no characters that a file
    // name cannot.
    const char* what;
    void (*patch)(std::uint32_t& rva, std::uint32_t& size, std::uint32_t image);
};

// The wrapping rows aim at sums done in 32 bits. 0xFFFFFFF0 plus a size of 16 comes to 0, and any
// address plus 0xFFFFFFFF comes to that address less 1; either sum would look as if it lay inside
// the image. The other rows go past the image's end without wrapping.
const ExtentCase kExtents[] = {
    {"SizeOneMebibyte",
     [](std::uint32_t&, std::uint32_t& size, std::uint32_t) { size = 1u << 20; }},
    {"OffsetNearTwoGibibytes",
     [](std::uint32_t& rva, std::uint32_t&, std::uint32_t) { rva = 0x7FF00000u; }},
    {"OffsetWrappingAround",
     [](std::uint32_t& rva, std::uint32_t&, std::uint32_t) { rva = 0xFFFFFFF0u; }},
    {"SizeWrappingAround",
     [](std::uint32_t&, std::uint32_t& size, std::uint32_t) { size = 0xFFFFFFFFu; }},
    {"EightBytesBeforeTheImageEnd",
     [](std::uint32_t& rva, std::uint32_t& size, std::uint32_t image) {
         rva = image - 8;
         // At least 16 bytes starting 8 before the end always reach 8 or more past it, however
         // small the real resource is.
         size = size < 16 ? 16 : size;
     }},
    {"SizeJustUnderOneGibibyte",
     [](std::uint32_t&, std::uint32_t& size, std::uint32_t) { size = (1u << 30) - 16; }},
};

// Built from two little-endian words, the lower one first; PutDword writes them back in the same
// order.
std::uint32_t Dword(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(Word(b, at)) | static_cast<std::uint32_t>(Word(b, at + 2))
                                                         << 16;
}

void PutDword(Bytes& b, std::size_t at, std::uint32_t value) {
    PutWord(b, at, value & 0xFFFF);
    PutWord(b, at + 2, value >> 16);
}

// Where in the file the data entry of the version resource lies: the
// image laid out whole, walked, and the entry's address mapped back
// through the section that holds it.
std::size_t DataEntryInFile(const Bytes& file, std::uint32_t& image) {
    di::detail::PeHeaders headers;
    EXPECT_EQ(di::detail::PeRead::found,
              di::detail::ReadPeHeaders(file.data(), file.size(), headers));
    image = headers.sizeOfImage;
    // Laid out as in memory, so that the addresses in the resource tree can be used directly as
    // indexes into this buffer.
    Bytes laidOut(headers.sizeOfImage);
    EXPECT_TRUE(di::detail::ReadImageBytes(file.data(), file.size(), headers, 0, laidOut.size(),
                                           laidOut.data()));
    std::vector<di::detail::ResourceData> entries;
    EXPECT_EQ(di::detail::ResourceWalk::found,
              di::detail::FindResourceData(laidOut.data(), laidOut.size(), 16, 1, entries));
    // 0 stands for "not found" here; the caller checks for it before it patches anything.
    if (entries.empty())
        return 0;
    // The 16 bytes of the entry must lie wholly in one section. Its distance from the section's
    // address is then added to the section's place in the file: with rva 0x5000 and rawOffset
    // 0x1200, an entry at 0x5048 is found at 0x1248.
    for (const di::detail::PeSection& s : headers.sections)
        if (entries[0].entry >= s.rva && entries[0].entry + 16 <= s.rva + s.mapped)
            return s.rawOffset + (entries[0].entry - s.rva);
    ADD_FAILURE() << "no section holds the data entry";
    return 0;
}

class DIVersionInfoExtentTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(DIVersionInfoExtentTest, ResourceOutsideTheImageIsRefusedUnread) {
    Bytes file = ReadAll(Fixture(Folder().c_str(), "module"));
    std::uint32_t image = 0;
    const std::size_t at = DataEntryInFile(file, image);
    ASSERT_NE(0u, at);
    // The entry starts with the address, followed by the size 4 bytes later. The patch changes
    // these copies by reference, and both are written back even if it touched just one; the rest
    // of the entry stays as it was.
    std::uint32_t rva = Dword(file, at), size = Dword(file, at + 4);
    GetParam().patch(rva, size, image);
    PutDword(file, at, rva);
    PutDword(file, at + 4, size);
    const TempFile patched(GetParam().what, file);
    ExpectThrows(patched.Path(), DIVersionInfoE::read_failed,
                 "Unable to read version information for the readable file, " + patched.Path(),
                 GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Extents, DIVersionInfoExtentTest, ::testing::ValuesIn(kExtents),
                         ditest::CaseName());

// Headers the loader would not map: no version information to be had.
TEST(DIVersionInfoHeadersTest, BrokenHeadersGiveNoVersionInfo) {
    Bytes file = ReadAll(Fixture(Folder().c_str(), "module"));
    // Cut one byte before the end of the last section's file bytes.
    di::detail::PeHeaders headers;
    ASSERT_EQ(di::detail::PeRead::found,
              di::detail::ReadPeHeaders(file.data(), file.size(), headers));
    // Takes the largest end over all sections, so the result does not depend on the order in which
    // the headers list them.
    std::size_t end = 0;
    for (const di::detail::PeSection& s : headers.sections)
        end = std::max<std::size_t>(end, s.rawOffset + s.mapped);
    // With no section bytes end would be 0, and end - 1 below would wrap to a huge size.
    ASSERT_LT(0u, end);
    file.resize(end - 1);
    const TempFile cut("cut", file);
    // no_version_info here, unlike the crafted copies: the file already fails as a module, before
    // its version block is looked at.
    ExpectThrows(cut.Path(), DIVersionInfoE::no_version_info,
                 "Cannot read version information from " + cut.Path(), "cut short");
}

} // namespace
