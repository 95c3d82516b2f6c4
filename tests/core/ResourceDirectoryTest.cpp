// The walk of a resource directory to a resource's data entries, on small
// images built here (PE32 and PE32+) as the loader maps them, then broken
// one place at a time.
#include "internal/ResourceDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using di::detail::FindResourceData;
using di::detail::ResourceData;
using di::detail::ResourceWalk;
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

// The image's layout: the headers, then the resource directory (the root,
// the type's directory and the name's, each with one numbered entry, then
// the data entry), then the data.
constexpr std::size_t kImageSize = 0x1000;
constexpr std::size_t kNt = 0x40;
constexpr std::size_t kOptional = kNt + 24;
constexpr std::size_t kRoot = 0x200;
constexpr std::size_t kNameDirectory = kRoot + 0x18;
constexpr std::size_t kLanguageDirectory = kRoot + 0x30;
constexpr std::size_t kDataEntry = kRoot + 0x48;
constexpr std::uint32_t kData = 0x400;
constexpr std::uint32_t kDataSize = 0x40;

// The offset of the data directories in the optional header.
std::size_t Directories(bool plus) {
    return kOptional + (plus ? 112 : 96);
}

// One directory at at with one numbered entry id leading to target (an
// offset from the root, with the directory bit when it is one).
void PutDirectory(Bytes& b, std::size_t at, std::uint32_t id, std::uint32_t target) {
    PutWord(b, at + 14, 1);
    PutDword(b, at + 16, id);
    PutDword(b, at + 20, target);
}

Bytes Image(bool plus) {
    Bytes b(kImageSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutDword(b, 0x3C, kNt);
    PutDword(b, kNt, 0x00004550);
    PutWord(b, kNt + 4 + 16, plus ? 240 : 224); // SizeOfOptionalHeader
    PutWord(b, kOptional, plus ? 0x20B : 0x10B);
    PutDword(b, kOptional + 56, kImageSize);
    PutDword(b, Directories(plus) - 4, 16); // NumberOfRvaAndSizes
    PutDword(b, Directories(plus) + 16, kRoot);
    PutDword(b, Directories(plus) + 20, 0x300);
    PutDirectory(b, kRoot, 16, 0x80000000u | (kNameDirectory - kRoot));
    PutDirectory(b, kNameDirectory, 1, 0x80000000u | (kLanguageDirectory - kRoot));
    PutDirectory(b, kLanguageDirectory, 0x409, kDataEntry - kRoot);
    PutDword(b, kDataEntry, kData);
    PutDword(b, kDataEntry + 4, kDataSize);
    return b;
}

ResourceWalk Walk(const Bytes& b, std::vector<ResourceData>& entries) {
    return FindResourceData(b.data(), b.size(), di::detail::kVersionResourceType, 1, entries);
}

struct WalkCase {
    const char* name;
    void (*patch)(Bytes& b, bool plus);
    ResourceWalk expected;
    bool inside; // for a resource found: its data inside the image
};

void PutData(Bytes& b, std::uint32_t rva, std::uint32_t size) {
    PutDword(b, kDataEntry, rva);
    PutDword(b, kDataEntry + 4, size);
}

const WalkCase kWalks[] = {
    {"WellFormed", [](Bytes&, bool) {}, ResourceWalk::found, true},
    {"DataToTheImageEnd", [](Bytes& b, bool) { PutData(b, kImageSize - 8, 8); },
     ResourceWalk::found, true},
    // Extents outside the image.
    {"SizeOneMebibyte", [](Bytes& b, bool) { PutData(b, kData, 1u << 20); }, ResourceWalk::found,
     false},
    {"OffsetNearTwoGibibytes", [](Bytes& b, bool) { PutData(b, 0x7FF00000u, kDataSize); },
     ResourceWalk::found, false},
    {"OffsetWrappingAround", [](Bytes& b, bool) { PutData(b, 0xFFFFFFF0u, kDataSize); },
     ResourceWalk::found, false},
    {"SizeWrappingAround", [](Bytes& b, bool) { PutData(b, kData, 0xFFFFFFFFu); },
     ResourceWalk::found, false},
    {"EightBytesBeforeTheEnd", [](Bytes& b, bool) { PutData(b, kImageSize - 8, 9); },
     ResourceWalk::found, false},
    {"SizeJustUnderOneGibibyte", [](Bytes& b, bool) { PutData(b, kData, (1u << 30) - 16); },
     ResourceWalk::found, false},
    {"PastSizeOfImage", [](Bytes& b, bool) { PutDword(b, kOptional + 56, kData + kDataSize - 1); },
     ResourceWalk::found, false},
    {"PastTheBytesGiven", [](Bytes& b, bool) { b.resize(kData + kDataSize - 1); },
     ResourceWalk::found, false},
    // Headers that are not a PE image's.
    {"NoDosSignature", [](Bytes& b, bool) { b[0] = 'X'; }, ResourceWalk::broken, false},
    {"NewHeaderPastTheEnd", [](Bytes& b, bool) { PutDword(b, 0x3C, 0xFFFFFFF0u); },
     ResourceWalk::broken, false},
    {"NoPeSignature", [](Bytes& b, bool) { b[kNt] = 'X'; }, ResourceWalk::broken, false},
    {"UnknownMagic", [](Bytes& b, bool) { PutWord(b, kOptional, 0x107); }, ResourceWalk::broken,
     false},
    {"OptionalHeaderTooShort", [](Bytes& b, bool plus) { PutWord(b, kNt + 20, plus ? 100 : 90); },
     ResourceWalk::broken, false},
    {"HeadersCutShort", [](Bytes& b, bool) { b.resize(kOptional + 40); }, ResourceWalk::broken,
     false},
    // A directory or data entry reached outside the image.
    {"RootPastTheImage",
     [](Bytes& b, bool plus) { PutDword(b, Directories(plus) + 16, kImageSize - 8); },
     ResourceWalk::broken, false},
    {"RootWrappingAround",
     [](Bytes& b, bool plus) { PutDword(b, Directories(plus) + 16, 0xFFFFFFF8u); },
     ResourceWalk::broken, false},
    {"EntriesPastTheImage", [](Bytes& b, bool) { PutWord(b, kRoot + 12, 0xFFFF); },
     ResourceWalk::broken, false},
    {"NameDirectoryPastTheImage",
     [](Bytes& b, bool) { PutDword(b, kRoot + 20, 0x80000000u | 0x7FFFFFF0u); },
     ResourceWalk::broken, false},
    {"LanguageEntriesPastTheImage",
     [](Bytes& b, bool) { PutWord(b, kLanguageDirectory + 14, 900); }, ResourceWalk::broken, false},
    {"DataEntryPastTheImage",
     [](Bytes& b, bool) { PutDword(b, kLanguageDirectory + 20, kImageSize - kRoot - 8); },
     ResourceWalk::broken, false},
    {"DataEntryWrappingAround",
     [](Bytes& b, bool) { PutDword(b, kLanguageDirectory + 20, 0x7FFFFFFFu); },
     ResourceWalk::broken, false},
    // No such resource.
    {"NoResourceDirectory", [](Bytes& b, bool plus) { PutDword(b, Directories(plus) + 16, 0); },
     ResourceWalk::none, false},
    {"TooFewDataDirectories", [](Bytes& b, bool plus) { PutDword(b, Directories(plus) - 4, 2); },
     ResourceWalk::none, false},
    {"NoSuchType", [](Bytes& b, bool) { PutDword(b, kRoot + 16, 6); }, ResourceWalk::none, false},
    {"TypeNamedNotNumbered",
     [](Bytes& b, bool) {
         PutWord(b, kRoot + 12, 1);
         PutWord(b, kRoot + 14, 0);
     },
     ResourceWalk::none, false},
    {"NoSuchName", [](Bytes& b, bool) { PutDword(b, kNameDirectory + 16, 2); }, ResourceWalk::none,
     false},
    {"NameLeadsToDataNotADirectory",
     [](Bytes& b, bool) { PutDword(b, kNameDirectory + 20, kDataEntry - kRoot); },
     ResourceWalk::none, false},
    {"LanguageLeadsToADirectory",
     [](Bytes& b, bool) { PutDword(b, kLanguageDirectory + 20, 0x80000000u); }, ResourceWalk::none,
     false},
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.name;
}

class ResourceDirectoryTest : public ::testing::TestWithParam<std::tuple<WalkCase, bool>> {};

TEST_P(ResourceDirectoryTest, Walk) {
    const WalkCase& c = std::get<0>(GetParam());
    const bool plus = std::get<1>(GetParam());
    Bytes image = Image(plus);
    c.patch(image, plus);
    std::vector<ResourceData> entries(3);
    ASSERT_EQ(c.expected, Walk(image, entries));
    if (c.expected != ResourceWalk::found) {
        EXPECT_TRUE(entries.empty());
        return;
    }
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(kDataEntry, entries[0].entry);
    EXPECT_EQ(c.inside, entries[0].inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceDirectoryTest,
                         ::testing::Combine(::testing::ValuesIn(kWalks), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<WalkCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Pe32Plus" : "_Pe32");
                         });

TEST(ResourceDirectoryListTest, EveryLanguageInDirectoryOrder) {
    // The language directory gets a named entry first, then two numbered
    // ones and a directory that is skipped; the data entries follow it.
    Bytes image = Image(false);
    const std::size_t languages = kLanguageDirectory;
    const std::size_t entries = kRoot + 0x100;
    PutWord(image, languages + 12, 1);
    PutWord(image, languages + 14, 3);
    const std::uint32_t targets[] = {static_cast<std::uint32_t>(entries - kRoot),
                                     static_cast<std::uint32_t>(entries + 16 - kRoot), 0x80000000u,
                                     static_cast<std::uint32_t>(entries + 32 - kRoot)};
    for (std::size_t i = 0; i < 4; ++i) {
        PutDword(image, languages + 16 + 8 * i, i == 0 ? 0x80000100u : 0x400 + i);
        PutDword(image, languages + 20 + 8 * i, targets[i]);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        PutDword(image, entries + 16 * i, kData + 0x10 * i);
        PutDword(image, entries + 16 * i + 4, i == 2 ? 0x10000 : 0x10);
    }
    std::vector<ResourceData> found;
    ASSERT_EQ(ResourceWalk::found, Walk(image, found));
    ASSERT_EQ(3u, found.size());
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries + 16 * i, found[i].entry);
        EXPECT_EQ(kData + 0x10 * i, found[i].rva);
        EXPECT_EQ(i != 2, found[i].inside) << i;
    }
    EXPECT_EQ(0x10000u, found[2].size);
}

TEST(ResourceDirectoryListTest, NothingGivenIsBroken) {
    std::vector<ResourceData> entries;
    EXPECT_EQ(ResourceWalk::broken, FindResourceData(nullptr, 0, 16, 1, entries));
    const unsigned char tiny[] = {'M', 'Z'};
    EXPECT_EQ(ResourceWalk::broken, FindResourceData(tiny, sizeof tiny, 16, 1, entries));
}

} // namespace
