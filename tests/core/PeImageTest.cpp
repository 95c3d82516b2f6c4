// The checks of a PE file's headers and section table, and the read of a
// resource through them, on small files built here (PE32 and PE32+) as a
// linker lays them out on disk, then broken one place at a time.
#include "internal/PeImage.h"

#include "VersionBlockBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using di::detail::PeHeaders;
using di::detail::PeRead;
using di::detail::ReadPeHeaders;
using di::detail::ReadPeResource;
using Bytes = std::vector<unsigned char>;

namespace {

void PutWord(Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<unsigned char>(value & 0xFF);
    b[at + 1] = static_cast<unsigned char>(value >> 8);
}

void PutDword(Bytes& b, std::size_t at, std::uint32_t value) {
    PutWord(b, at, value & 0xFFFF);
    PutWord(b, at + 2, value >> 16);
}

// The file: headers in the first 0x200 bytes, a code section (rva 0x1000,
// file 0x200, 0x200 bytes) and the resource section (rva 0x2000, file
// 0x400, 0x400 bytes: the directory, then the data at rva 0x2100). The
// image is 0x3000 bytes.
constexpr std::size_t kNt = 0x80;
constexpr std::size_t kOptional = kNt + 24;
constexpr std::uint32_t kImageSize = 0x3000;
constexpr std::uint32_t kCodeRva = 0x1000, kCodeFile = 0x200, kCodeSize = 0x200;
constexpr std::uint32_t kResourceRva = 0x2000, kResourceFile = 0x400, kResourceSize = 0x400;
constexpr std::uint32_t kDataRva = 0x2100;
constexpr std::size_t kFileSize = kResourceFile + kResourceSize;

std::size_t Table(bool plus) {
    return kOptional + (plus ? 240 : 224);
}

std::size_t Section(bool plus, int i) {
    return Table(plus) + 40 * i;
}

// The resource directory's place in the file, from its rva.
std::size_t InFile(std::uint32_t rva) {
    return kResourceFile + (rva - kResourceRva);
}

// One directory at rva with one numbered entry id leading to target.
void PutDirectory(Bytes& b, std::uint32_t rva, std::uint32_t id, std::uint32_t target) {
    PutWord(b, InFile(rva) + 14, 1);
    PutDword(b, InFile(rva) + 16, id);
    PutDword(b, InFile(rva) + 20, target);
}

const Bytes& Block() {
    static const Bytes block = ditest::version_block::Block(ditest::version_block::Sample(), true);
    return block;
}

Bytes File(bool plus) {
    Bytes b(kFileSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutDword(b, 0x3C, kNt);
    PutDword(b, kNt, 0x00004550);
    PutWord(b, kNt + 4 + 2, 2);                 // NumberOfSections
    PutWord(b, kNt + 4 + 16, plus ? 240 : 224); // SizeOfOptionalHeader
    PutWord(b, kOptional, plus ? 0x20B : 0x10B);
    PutDword(b, kOptional + 56, kImageSize);
    PutDword(b, kOptional + 60, 0x200); // SizeOfHeaders
    const std::size_t directories = kOptional + (plus ? 112 : 96);
    PutDword(b, directories - 4, 16); // NumberOfRvaAndSizes
    PutDword(b, directories + 16, kResourceRva);
    PutDword(b, directories + 20, 0x100);
    const std::uint32_t sections[2][3] = {{kCodeRva, kCodeFile, kCodeSize},
                                          {kResourceRva, kResourceFile, kResourceSize}};
    for (int i = 0; i < 2; ++i) {
        PutDword(b, Section(plus, i) + 8, sections[i][2]);  // VirtualSize
        PutDword(b, Section(plus, i) + 12, sections[i][0]); // VirtualAddress
        PutDword(b, Section(plus, i) + 16, sections[i][2]); // SizeOfRawData
        PutDword(b, Section(plus, i) + 20, sections[i][1]); // PointerToRawData
    }
    PutDirectory(b, kResourceRva, 16, 0x80000018u);
    PutDirectory(b, kResourceRva + 0x18, 1, 0x80000030u);
    PutDirectory(b, kResourceRva + 0x30, 0x409, 0x48);
    PutDword(b, InFile(kResourceRva + 0x48), kDataRva);
    PutDword(b, InFile(kResourceRva + 0x48) + 4, static_cast<std::uint32_t>(Block().size()));
    std::copy(Block().begin(), Block().end(), b.begin() + InFile(kDataRva));
    return b;
}

// Where the data entry's rva and size are in the file.
constexpr std::size_t kDataEntryFile = kResourceFile + 0x48;

struct PeCase {
    const char* what;
    void (*patch)(Bytes& b, bool plus);
    PeRead expected;
};

const PeCase kCases[] = {
    {"WellFormed", [](Bytes&, bool) {}, PeRead::found},
    // Not a PE file at all.
    {"Empty", [](Bytes& b, bool) { b.clear(); }, PeRead::no_image},
    {"NoDosSignature", [](Bytes& b, bool) { b[0] = 'X'; }, PeRead::no_image},
    {"NewHeaderPastTheEnd", [](Bytes& b, bool) { PutDword(b, 0x3C, 0xFFFFFFF0u); },
     PeRead::no_image},
    {"NoPeSignature", [](Bytes& b, bool) { b[kNt + 1] = 'X'; }, PeRead::no_image},
    // Broken headers or section table.
    {"CutInTheFileHeader", [](Bytes& b, bool) { b.resize(kNt + 10); }, PeRead::broken},
    {"UnknownMagic", [](Bytes& b, bool) { PutWord(b, kOptional, 0x107); }, PeRead::broken},
    {"OptionalHeaderPastTheEnd", [](Bytes& b, bool) { PutWord(b, kNt + 20, 0xFFFF); },
     PeRead::broken},
    {"SizeOfImageTooLarge", [](Bytes& b, bool) { PutDword(b, kOptional + 56, 0xFFFFFFFFu); },
     PeRead::broken},
    {"HeadersLargerThanTheImage",
     [](Bytes& b, bool) { PutDword(b, kOptional + 60, kImageSize + 1); }, PeRead::broken},
    {"SectionTablePastTheHeaders", [](Bytes& b, bool) { PutDword(b, kOptional + 60, 0x100); },
     PeRead::broken},
    {"SectionTablePastTheEnd", [](Bytes& b, bool) { PutWord(b, kNt + 6, 0xFFFF); }, PeRead::broken},
    {"RawDataPastTheEnd", [](Bytes& b, bool plus) { PutDword(b, Section(plus, 1) + 16, 0x401); },
     PeRead::broken},
    {"RawOffsetWrappingAround",
     [](Bytes& b, bool plus) { PutDword(b, Section(plus, 1) + 20, 0xFFFFFF00u); }, PeRead::broken},
    {"FileCutShort", [](Bytes& b, bool) { b.resize(kFileSize - 1); }, PeRead::broken},
    {"SectionPastTheImage",
     [](Bytes& b, bool plus) { PutDword(b, Section(plus, 1) + 12, kImageSize - 0x100); },
     PeRead::broken},
    {"VirtualSizeWrappingAround",
     [](Bytes& b, bool plus) { PutDword(b, Section(plus, 1) + 8, 0xFFFFF000u); }, PeRead::broken},
    // No resource.
    {"NoResourceDirectory",
     [](Bytes& b, bool plus) { PutDword(b, kOptional + (plus ? 112 : 96) + 16, 0); }, PeRead::none},
    {"NoSuchType", [](Bytes& b, bool) { PutDword(b, kResourceFile + 16, 6); }, PeRead::none},
    // The directory or the data outside the image.
    {"RootPastTheImage",
     [](Bytes& b, bool plus) { PutDword(b, kOptional + (plus ? 112 : 96) + 16, kImageSize - 8); },
     PeRead::unreadable},
    {"DataPastTheImage", [](Bytes& b, bool) { PutDword(b, kDataEntryFile, kImageSize - 8); },
     PeRead::unreadable},
    {"DataSizeWrappingAround", [](Bytes& b, bool) { PutDword(b, kDataEntryFile + 4, 0xFFFFFFFFu); },
     PeRead::unreadable},
    {"DataOffsetWrappingAround", [](Bytes& b, bool) { PutDword(b, kDataEntryFile, 0xFFFFFFF0u); },
     PeRead::unreadable},
};

void PrintTo(const PeCase& c, std::ostream* out) {
    *out << c.what;
}

class PeImageTest : public ::testing::TestWithParam<std::tuple<PeCase, bool>> {};

TEST_P(PeImageTest, Read) {
    const PeCase& c = std::get<0>(GetParam());
    const bool plus = std::get<1>(GetParam());
    Bytes file = File(plus);
    c.patch(file, plus);
    std::vector<unsigned char> data(3, 'x');
    std::size_t size = 7;
    ASSERT_EQ(c.expected, ReadPeResource(file.data(), file.size(), 16, 1, 0xFFFF, data, size));
    if (c.expected != PeRead::found) {
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(0u, size);
        return;
    }
    EXPECT_EQ(Block(), data);
    EXPECT_EQ(Block().size(), size);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeImageTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<PeCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_Pe32Plus" : "_Pe32");
                         });

// The data may lie in another section than the directory: it is read
// through the section table, as the loader maps it.
TEST(PeImageReadTest, DataInAnotherSection) {
    Bytes file = File(false);
    std::copy(Block().begin(), Block().end(), file.begin() + kCodeFile + 0x10);
    PutDword(file, kDataEntryFile, kCodeRva + 0x10);
    std::vector<unsigned char> data;
    std::size_t size = 0;
    ASSERT_EQ(PeRead::found, ReadPeResource(file.data(), file.size(), 16, 1, 0xFFFF, data, size));
    EXPECT_EQ(Block(), data);
}

// Bytes past a section's file bytes, up to its virtual size, read as zeros;
// at most `most` bytes are taken, whatever size the entry claims.
TEST(PeImageReadTest, ZerosPastTheFileBytesAndAtMostMost) {
    Bytes file = File(false);
    PutDword(file, Section(false, 1) + 8, 0x1000); // VirtualSize past the raw data
    PutDword(file, kDataEntryFile, kResourceRva + 0x3F0);
    PutDword(file, kDataEntryFile + 4, 0x20);
    std::vector<unsigned char> data;
    std::size_t size = 0;
    ASSERT_EQ(PeRead::found, ReadPeResource(file.data(), file.size(), 16, 1, 0x18, data, size));
    EXPECT_EQ(0x20u, size);
    ASSERT_EQ(0x18u, data.size());
    const Bytes expected(file.begin() + kResourceFile + 0x3F0, file.end());
    EXPECT_EQ(expected, Bytes(data.begin(), data.begin() + 0x10));
    EXPECT_EQ(Bytes(8, 0), Bytes(data.begin() + 0x10, data.end()));
}

TEST(PeImageReadTest, HeadersListTheSections) {
    const Bytes file = File(true);
    PeHeaders headers;
    ASSERT_EQ(PeRead::found, ReadPeHeaders(file.data(), file.size(), headers));
    EXPECT_EQ(kImageSize, headers.sizeOfImage);
    EXPECT_EQ(kResourceRva, headers.resourceRva);
    ASSERT_EQ(2u, headers.sections.size());
    EXPECT_EQ(kResourceRva, headers.sections[1].rva);
    EXPECT_EQ(kResourceFile, headers.sections[1].rawOffset);
    EXPECT_EQ(kResourceSize, headers.sections[1].mapped);
}

} // namespace
