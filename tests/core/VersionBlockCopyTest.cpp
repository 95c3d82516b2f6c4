// The copy of a version resource that the queries read: sized and zeroed as
// the system's read sizes it, cut to the longest root, checked, and marked
// "FE2X" right behind a wide block's root (and only there, and only then).
#include "internal/VersionBlockCopy.h"

#include "common/CaseName.h"
#include "core/VersionBlockBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

using di::detail::CopyVersionBlock;
using di::detail::kMaxVersionLength;
using di::detail::VersionBlockCopy;
using namespace ditest::version_block;

namespace {

struct CopyCase {
    const char* what;
    std::function<Bytes()> resource; // the resource's bytes as the image holds them
    std::size_t root;                // the root's length, where the mark goes
    bool accepted;
    bool marked;
};

Bytes Wide() {
    return Block(Sample(), true);
}

// The wide sample followed by bytes that are not part of it: a linker's
// padding, or whatever a directory claims beyond the root.
Bytes WideFollowedBy(std::size_t extra) {
    Bytes bytes = Wide();
    bytes.resize(bytes.size() + extra, 0xEE);
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

const std::size_t kWideRoot = Wide().size();
const std::size_t kNarrowRoot = Block(Sample(), false).size();

// clang-format off
const CopyCase kCases[] = {
    {"wide block", Wide, kWideRoot, true, true},
    {"wide block with padding behind its root", [] { return WideFollowedBy(12); }, kWideRoot, true, true},
    {"wide block in a resource longer than any root", [] { return WideFollowedBy(2 * kMaxVersionLength); }, kWideRoot, true, true},
    {"16-bit block", [] { return Block(Sample(), false); }, kNarrowRoot, true, false},
    {"wide block cut short", [] { return Cut(Wide(), 4); }, kWideRoot, false, false},
    {"empty resource", [] { return Bytes(); }, 0, false, false},
};
// clang-format on

class VersionBlockCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(VersionBlockCopyTest, CopiesAsTheSystemsReadDoes) {
    const CopyCase& c = GetParam();
    const Bytes resource = c.resource();
    VersionBlockCopy copy;
    ASSERT_EQ(c.accepted, CopyVersionBlock(resource.data(), resource.size(), copy));

    // Twice the bytes taken (never more than the longest root) and four:
    // the bytes taken, then zeros, and the mark (when there is one) right
    // behind the root, over whatever the resource held there.
    const std::size_t taken = std::min(resource.size(), kMaxVersionLength);
    std::string expected(resource.begin(), resource.begin() + taken);
    expected.resize(2 * taken + 4, '\0');
    if (c.marked)
        expected.replace(c.root, 4, "FE2X");
    ASSERT_EQ(expected.size(), copy.size);
    ASSERT_TRUE(copy.data);
    EXPECT_EQ(expected, std::string(copy.data.get(), copy.data.get() + copy.size));
    if (c.accepted) {
        EXPECT_EQ(c.root, copy.layout.length);
        EXPECT_EQ(c.marked, copy.layout.wide);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VersionBlockCopyTest, testing::ValuesIn(kCases),
                         ditest::CaseName());

TEST(VersionBlockCopyMarkTest, ACopyMadeAgainHoldsOnlyTheNewBlock) {
    // A copy reused for a 16-bit block keeps nothing of the wide one before.
    VersionBlockCopy copy;
    const Bytes wide = Wide();
    ASSERT_TRUE(CopyVersionBlock(wide.data(), wide.size(), copy));
    const Bytes narrow = Block(Sample(), false);
    ASSERT_TRUE(CopyVersionBlock(narrow.data(), narrow.size(), copy));
    EXPECT_FALSE(copy.layout.wide);
    EXPECT_EQ(2 * narrow.size() + 4, copy.size);
    EXPECT_EQ(std::string::npos,
              std::string(copy.data.get(), copy.data.get() + copy.size).find("FE2X"));
}

} // namespace
