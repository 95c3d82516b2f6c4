// DIVersionInfo against crafted version resources: copies of the fixture
// module whose resource bytes are patched here, each breaking one rule of
// the block's structure (resource scripts cannot write wrong lengths), or
// whose resource directory gives the resource an extent outside the image.
// Each must be refused as unreadable, never queried or read, and ditool
// must report it.
#include "di/DIVersionInfo.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

unsigned Word(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

void PutWord(Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<unsigned char>(value & 0xFF);
    b[at + 1] = static_cast<unsigned char>(value >> 8);
}

// The start of the node whose UTF-16 key is key, in the resource.
std::size_t NodeOf(const Bytes& resource, const std::string& key) {
    std::string wide;
    for (char c : key + '\0') {
        wide += c;
        wide += '\0';
    }
    const std::string all(resource.begin(), resource.end());
    const std::size_t at = all.find(wide);
    EXPECT_NE(std::string::npos, at) << key;
    return at == std::string::npos ? 0 : at - 6;
}

struct CraftCase {
    const char* what;
    std::function<void(Bytes&)> patch; // applied to the resource's bytes
};

// The root's bytes to its end, each other node's key, value and children
// from the fixture's layout (a root of 0x1C0 bytes, the fixed part at 40).
const CraftCase kCrafts[] = {
    {"root twice the resource", [](Bytes& r) { PutWord(r, 0, 2 * Word(r, 0)); }},
    {"root past the system's copy", [](Bytes& r) { PutWord(r, 0, 0xFFFC); }},
    {"fixed part cut short by its node", [](Bytes& r) { PutWord(r, 0, 64); }},
    {"key without its terminator",
     [](Bytes& r) {
         const std::size_t node = NodeOf(r, "Translation");
         for (std::size_t at = node + 6 + 22; at < node + Word(r, node); at += 2)
             PutWord(r, at, 'X');
     }},
    {"Translation of odd length", [](Bytes& r) { PutWord(r, NodeOf(r, "Translation") + 2, 7); }},
    {"text longer than its node",
     [](Bytes& r) { PutWord(r, NodeOf(r, "ProductName") + 2, 0x400); }},
    {"node of length 0", [](Bytes& r) { PutWord(r, NodeOf(r, "ProductName"), 0); }},
    {"table longer than its parent", [](Bytes& r) { PutWord(r, NodeOf(r, "040904B0"), 0x1F0); }},
};

class DIVersionInfoCraftedTest : public ::testing::Test {
protected:
    // Writes a copy of the fixture module with the resource patched, named
    // for the test and the process (tests run in parallel), and returns its
    // path.
    std::string Craft(const CraftCase& c, int index) {
        const std::string module = ditest::ProgramBesideMe("di_fixture_module.dll");
        std::ifstream in(module, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        // The resource as the loader maps it, then found in the file's bytes.
        const HMODULE data = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(nullptr, data);
        const HRSRC found = FindResourceA(data, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
        EXPECT_NE(nullptr, found) << c.what;
        const auto* bytes =
            static_cast<const unsigned char*>(LockResource(LoadResource(data, found)));
        const Bytes resource(bytes, bytes + SizeofResource(data, found));
        FreeLibrary(data);
        const auto at = std::search(file.begin(), file.end(), resource.begin(), resource.end());
        EXPECT_NE(file.end(), at) << c.what;

        Bytes patched = resource;
        c.patch(patched);
        std::copy(patched.begin(), patched.end(), at);
        const std::string path =
            ditest::ProgramBesideMe(("di_crafted_" + std::to_string(index) + "_" +
                                     std::to_string(GetCurrentProcessId()) + ".dll")
                                        .c_str());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), file.size());
        crafted_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const std::string& path : crafted_)
            DeleteFileA(path.c_str());
    }

    std::vector<std::string> crafted_;
};

TEST_F(DIVersionInfoCraftedTest, EachBrokenResourceIsRefusedAsUnreadable) {
    int index = 0;
    for (const CraftCase& c : kCrafts) {
        const std::string path = Craft(c, index++);
        try {
            const DIVersionInfo info(path.c_str());
            ADD_FAILURE() << "read the crafted resource: " << c.what;
        } catch (const DIVersionInfoE& e) {
            EXPECT_EQ(DIVersionInfoE::read_failed, e.Reason()) << c.what;
            EXPECT_EQ("Unable to read version information for the readable file, " + path,
                      e.Explanation())
                << c.what;
        }
    }
}

TEST_F(DIVersionInfoCraftedTest, DitoolReportsTheFailureAndExitsWithOne) {
    const std::string path = Craft(kCrafts[0], 0);
    const ditest::ChildOutputs run = ditest::RunChildWithErrors(
        ditest::ProgramBesideMe("ditool.exe"), "ditool version \"" + path + "\"");
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_NE(std::string::npos,
              run.errors.find("Unable to read version information for the readable file, " + path))
        << run.errors;
}

// The fixture module's file with the data entry of its version resource
// (the one the system chooses) claiming another extent: patch rewrites the
// entry's offset and size, given the image's size as the loader maps it.
struct ExtentCase {
    const char* name;
    void (*patch)(std::uint32_t& rva, std::uint32_t& size, std::uint32_t image);
};

const ExtentCase kExtents[] = {
    {"SizeOneMebibyte",
     [](std::uint32_t&, std::uint32_t& size, std::uint32_t) { size = 1u << 20; }},
    {"OffsetNearTwoGibibytes",
     [](std::uint32_t& rva, std::uint32_t&, std::uint32_t) { rva = 0x7FF00000u; }},
    {"OffsetWrappingAround",
     [](std::uint32_t& rva, std::uint32_t&, std::uint32_t) { rva = 0xFFFFFFF0u; }},
    {"EightBytesBeforeTheImageEnd",
     [](std::uint32_t& rva, std::uint32_t& size, std::uint32_t image) {
         rva = image - 8;
         size = size < 16 ? 16 : size;
     }},
    {"SizeJustUnderOneGibibyte",
     [](std::uint32_t&, std::uint32_t& size, std::uint32_t) { size = (1u << 30) - 16; }},
};

void PrintTo(const ExtentCase& c, std::ostream* out) {
    *out << c.name;
}

class DIVersionInfoExtentTest : public ::testing::TestWithParam<ExtentCase> {
protected:
    // Writes the patched copy, named for the row and the process, and
    // returns its path.
    std::string Patched(const ExtentCase& c) {
        const std::string module = ditest::ProgramBesideMe("di_fixture_module.dll");
        std::ifstream in(module, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        // The data entry the system chooses, as an address in the image.
        const HMODULE mapped =
            LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        EXPECT_NE(nullptr, mapped);
        const auto base = reinterpret_cast<std::uintptr_t>(mapped) & ~std::uintptr_t(3);
        const HRSRC found = FindResourceA(mapped, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
        EXPECT_NE(nullptr, found);
        const auto entryRva =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(found) - base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const std::uint32_t image = nt->OptionalHeader.SizeOfImage;
        FreeLibrary(mapped);

        // Its place in the file, through the section that holds it.
        const auto* headers =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(file.data() + Dword(file, 0x3C));
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
        std::size_t at = 0;
        for (unsigned i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section)
            if (entryRva >= section->VirtualAddress &&
                entryRva + 16 <= section->VirtualAddress + section->SizeOfRawData)
                at = section->PointerToRawData + (entryRva - section->VirtualAddress);
        EXPECT_NE(0u, at);

        std::uint32_t rva = Dword(file, at), size = Dword(file, at + 4);
        c.patch(rva, size, image);
        std::memcpy(&file[at], &rva, 4);
        std::memcpy(&file[at + 4], &size, 4);
        path_ = ditest::ProgramBesideMe((std::string("di_extent_") + c.name + "_" +
                                         std::to_string(GetCurrentProcessId()) + ".dll")
                                            .c_str());
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), file.size());
        return path_;
    }
    void TearDown() override {
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }

    static std::uint32_t Dword(const Bytes& b, std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, &b[at], 4);
        return value;
    }

    std::string path_;
};

TEST_P(DIVersionInfoExtentTest, ResourceOutsideTheImageIsRefusedUnread) {
    const std::string path = Patched(GetParam());
    try {
        const DIVersionInfo info(path.c_str());
        ADD_FAILURE() << "read a resource outside the image";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::read_failed, e.Reason());
        EXPECT_EQ("Unable to read version information for the readable file, " + path,
                  e.Explanation());
    }
}

INSTANTIATE_TEST_SUITE_P(Extents, DIVersionInfoExtentTest, ::testing::ValuesIn(kExtents),
                         [](const ::testing::TestParamInfo<ExtentCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
