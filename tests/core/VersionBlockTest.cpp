// The structure check of version resource blocks, on blocks built here in
// both layouts and then broken one rule at a time.
#include "internal/VersionBlock.h"

#include "core/VersionBlockBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using di::detail::CheckVersionBlock;
using di::detail::VersionBlockLayout;
using namespace ditest::version_block;

namespace {

// Offsets into the wide sample, found by key.
std::size_t Find(const Bytes& block, const std::string& key) {
    std::string wide;
    for (char c : key) {
        wide += c;
        wide += '\0';
    }
    const std::string all(block.begin(), block.end());
    const std::size_t at = all.find(wide);
    EXPECT_NE(std::string::npos, at) << key;
    return at;
}

TEST(VersionBlockTest, AcceptsWellFormedBlocksOfBothLayouts) {
    for (const bool wide : {true, false}) {
        const Bytes block = Block(Sample(), wide);
        VersionBlockLayout layout;
        ASSERT_TRUE(CheckVersionBlock(block.data(), block.size(), block.size(), layout))
            << (wide ? "wide" : "16-bit");
        EXPECT_EQ(wide, layout.wide);
        EXPECT_EQ(block.size(), layout.length);
        EXPECT_EQ(wide ? 40u : 20u, layout.fixedOffset);
        // StringFileInfo, its table, two texts, VarFileInfo and Translation.
        ASSERT_EQ(6u, layout.values.size());
        if (wide) {
            // The header, the key and its NUL, padded to 32 bytes.
            const auto* name = layout.ValueAt(Find(block, "ProductName") - 6 + 32);
            ASSERT_NE(nullptr, name);
            EXPECT_EQ(14u, name->bytes); // "Widget" and its NUL in UTF-16
            EXPECT_TRUE(name->utf16);
        }
        EXPECT_EQ(nullptr, layout.ValueAt(1));
    }
    // A block given with more bytes than its root (the system's conversion
    // area after it) is checked up to the root's end.
    Bytes longer = Block(Sample(), true);
    const std::size_t length = longer.size();
    longer.resize(2 * length + 4, 0xEE);
    VersionBlockLayout layout;
    EXPECT_TRUE(CheckVersionBlock(longer.data(), longer.size(), length, layout));
}

struct BrokenCase {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    std::size_t limitCut = 0; // the resource this much shorter than the root
};

TEST(VersionBlockTest, RefusesEachBrokenRule) {
    const Bytes good = Block(Sample(), true);
    const std::size_t translation = Find(good, "Translation") - 6;
    const std::size_t product = Find(good, "ProductName") - 6;
    const BrokenCase cases[] = {
        {"root longer than the resource", [](Bytes&) {}, 4},
        {"root longer than the bytes given",
         [](Bytes& b) { PutWord(b, 0, static_cast<unsigned>(2 * b.size())); }},
        {"root shorter than its header", [](Bytes& b) { PutWord(b, 0, 4); }},
        {"root whose children do not fit",
         [](Bytes& b) { PutWord(b, 0, static_cast<unsigned>(b.size() - 8)); }},
        {"a node of length 0", [=](Bytes& b) { PutWord(b, product, 0); }},
        {"a node past its parent", [=](Bytes& b) { PutWord(b, product, 0x200); }},
        {"a node shorter than its value", [=](Bytes& b) { PutWord(b, product, 36); }},
        {"a key without its terminator",
         [=](Bytes& b) {
             for (std::size_t i = translation + 6 + 22; i < b.size(); i += 2)
                 PutWord(b, i, 'X');
         }},
        {"a text longer than its node", [=](Bytes& b) { PutWord(b, product + 2, 0x40); }},
        {"a Translation of odd length", [=](Bytes& b) { PutWord(b, translation + 2, 3); }},
        {"a Translation of half a pair", [=](Bytes& b) { PutWord(b, translation + 2, 2); }},
        {"a fixed part cut short", [](Bytes& b) { PutWord(b, 2, 20); }},
        {"a fixed part without its signature", [](Bytes& b) { b[40] = 0; }},
        {"bytes left after the last child",
         [](Bytes& b) {
             b.resize(b.size() + 8, 0);
             PutWord(b, 0, static_cast<unsigned>(b.size()));
         }},
    };
    for (const BrokenCase& c : cases) {
        Bytes block = good;
        c.breakIt(block);
        VersionBlockLayout layout;
        EXPECT_FALSE(
            CheckVersionBlock(block.data(), block.size(), block.size() - c.limitCut, layout))
            << c.what;
    }
}

TEST(VersionBlockTest, RefusesNestingDeeperThanTheLimit) {
    Node deep{"leaf", Text("x"), true, {}};
    for (int i = 0; i < di::detail::kMaxVersionDepth; ++i)
        deep = Node{"n", {}, true, {deep}};
    Node root = Sample();
    root.children.push_back(deep);
    const Bytes block = Block(root, true);
    VersionBlockLayout layout;
    EXPECT_FALSE(CheckVersionBlock(block.data(), block.size(), block.size(), layout));
    EXPECT_TRUE(layout.values.empty());
}

TEST(VersionBlockTest, RefusesBlocksTooShortForAHeader) {
    const unsigned char tiny[] = {4, 0, 0, 0, 0};
    VersionBlockLayout layout;
    EXPECT_FALSE(CheckVersionBlock(tiny, sizeof tiny, sizeof tiny, layout));
    EXPECT_FALSE(CheckVersionBlock(nullptr, 0, 0, layout));
}

} // namespace
