// The look-up of values in a checked version block, on blocks built here in
// either layout, and the UTF-16 to UTF-8 conversion of the texts it finds.
#include "internal/VersionQuery.h"

#include "VersionBlockBuilder.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vb = ditest::version_block;
using di::detail::VersionValue;

namespace {

// The sample block with a non-ASCII key added to its table.
vb::Node Sample() {
    vb::Node root = vb::Sample();
    // The path takes StringFileInfo to be the root's first child and its table the first child of
    // that, so the sample must keep this order. The "e" is a literal of its own because \x9F would
    // otherwise take it as a further hex digit.
    root.children[0].children[0].children.push_back({"Gr\xC3\xBC\xC3\x9F"
                                                     "e",
                                                     vb::Text("hello"),
                                                     true,
                                                     {}});
    return root;
}

struct QueryCase {
    const char* what;
    const char* query;
    const char* text; // the value's text, or null when the query finds nothing
};

// A part has to match a whole key: "Product" and "ProductNames" both miss ProductName. The table
// 040704b0 differs from the sample's in one digit, and the byte FF occurs in no UTF-8 text.
const QueryCase kQueries[] = {
    {"text", "\\StringFileInfo\\040904b0\\ProductName", "Widget"},
    {"second text", "\\StringFileInfo\\040904b0\\FileDescription", "A widget"},
    {"keys without case", "\\stringfileinfo\\040904B0\\PRODUCTNAME", "Widget"},
    {"empty parts skipped", "\\\\StringFileInfo\\\\040904b0\\ProductName\\", "Widget"},
    {"no leading separator", "StringFileInfo\\040904b0\\ProductName", "Widget"},
    {"missing name", "\\StringFileInfo\\040904b0\\Missing", nullptr},
    {"missing table", "\\StringFileInfo\\040704b0\\ProductName", nullptr},
    {"key prefix only", "\\StringFileInfo\\040904b0\\Product", nullptr},
    {"key longer", "\\StringFileInfo\\040904b0\\ProductNames", nullptr},
    {"a level too deep", "\\StringFileInfo\\040904b0\\ProductName\\More", nullptr},
    {"not UTF-8", "\\StringFileInfo\\040904b0\\\xFF", nullptr},
};

// The parameter pairs a query with the layout: true builds the wide block, false the 16-bit one.
class VersionQueryTest : public ::testing::TestWithParam<std::tuple<QueryCase, bool>> {};

TEST_P(VersionQueryTest, Query) {
    const QueryCase& c = std::get<0>(GetParam());
    const bool wide = std::get<1>(GetParam());
    const vb::Bytes block = vb::Block(Sample(), wide);
    di::detail::VersionBlockLayout layout;
    // The query works on the layout that this check fills, so it has to succeed first; a failure
    // here ends the test.
    ASSERT_TRUE(di::detail::CheckVersionBlock(block.data(), block.size(), block.size(), layout));
    // Starts with an offset and a size that do not lead to the expected text, so a query that
    // reports success without filling the value fails below.
    VersionValue value{1, 2, false};
    const bool found = di::detail::QueryVersionValue(block.data(), layout, c.query, value);
    if (!c.text) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(wide, value.utf16);
    std::string text;
    // The value's size counts bytes and includes the NUL, while the conversion wants units:
    // "Widget" has 14 bytes, so 7 units are passed and the conversion stops at the NUL.
    if (wide) {
        ASSERT_TRUE(di::detail::Utf8FromUtf16(block.data() + value.offset, value.bytes / 2, text));
    } else {
        // The NUL is left off by hand, 7 - 1 = 6 for "Widget", because assign would copy it into
        // the text and the comparison would fail.
        text.assign(reinterpret_cast<const char*>(block.data() + value.offset), value.bytes - 1);
    }
    EXPECT_EQ(c.text, text);
}

// Combine runs the 11 queries in both layouts, 22 tests in all.
INSTANTIATE_TEST_SUITE_P(Cases, VersionQueryTest,
                         ::testing::Combine(::testing::ValuesIn(kQueries), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<QueryCase, bool>>& info) {
                             // CaseName takes the info of a QueryCase alone, so one is built from
                             // the pair. The suffix keeps the two layouts of a query apart, as
                             // test names have to be unique within a suite.
                             return ditest::CaseName()(::testing::TestParamInfo<QueryCase>(
                                        std::get<0>(info.param), info.index)) +
                                    (std::get<1>(info.param) ? "_Wide" : "_Narrow");
                         });

TEST(VersionQueryRootTest, NoPartNamesTheFixedInformation) {
    const vb::Bytes block = vb::Block(Sample(), true);
    di::detail::VersionBlockLayout layout;
    ASSERT_TRUE(di::detail::CheckVersionBlock(block.data(), block.size(), block.size(), layout));
    // Separators with nothing between them count as no part, so all three queries stay at the
    // root, whose value is the fixed information.
    for (const char* query : {"", "\\", "\\\\"}) {
        VersionValue value{};
        ASSERT_TRUE(di::detail::QueryVersionValue(block.data(), layout, query, value)) << query;
        EXPECT_EQ(layout.fixedOffset, value.offset);
        EXPECT_EQ(di::detail::kFixedInfoSize, value.bytes);
    }
}

TEST(VersionQueryKeyTest, NonAsciiKeyMatchesItsUtf8) {
    // The wide builder writes each byte of the key as one unit, so the key
    // of units C3 BC C3 9F is matched by the UTF-8 of U+00C3 U+00BC ....
    const vb::Bytes block = vb::Block(Sample(), true);
    di::detail::VersionBlockLayout layout;
    ASSERT_TRUE(di::detail::CheckVersionBlock(block.data(), block.size(), block.size(), layout));
    VersionValue value{};
    // Unit by unit, C3 becomes C3 83, BC becomes C2 BC and 9F becomes C2 9F. The key's four units
    // thus need eight bytes here.
    EXPECT_TRUE(di::detail::QueryVersionValue(
        block.data(), layout,
        "\\StringFileInfo\\040904b0\\Gr\xC3\x83\xC2\xBC\xC3\x83\xC2\x9F"
        "e",
        value));
    // These bytes decode to the two units FC and DF, not to the four units of the stored key, so a
    // comparison of raw bytes would wrongly find it.
    EXPECT_FALSE(di::detail::QueryVersionValue(block.data(), layout,
                                               "\\StringFileInfo\\040904b0\\Gr\xC3\xBC\xC3\x9F"
                                               "e",
                                               value));
}

// The input is given in code units, so that surrogates can be written singly and in the wrong
// order.
struct Utf16Case {
    const char* what;
    std::vector<unsigned> units;
    const char* utf8; // null: refused
};

class Utf8FromUtf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8FromUtf16Test, Converts) {
    std::vector<unsigned char> bytes;
    // The converter reads bytes, so each unit is laid down low byte first: 0x65E5 becomes E5 65.
    for (unsigned u : GetParam().units) {
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    // The earlier text shows two rules at once: success replaces what the string held, and a
    // refusal leaves it untouched.
    std::string out = "earlier";
    // The length is in units, half the number of bytes.
    const bool converted = di::detail::Utf8FromUtf16(bytes.data(), GetParam().units.size(), out);
    if (!GetParam().utf8) {
        EXPECT_FALSE(converted);
        EXPECT_EQ("earlier", out);
        return;
    }
    ASSERT_TRUE(converted);
    EXPECT_EQ(GetParam().utf8, out);
}

// The surrogate pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. A
// surrogate without its partner refuses the whole text, even after valid characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8FromUtf16Test,
    ::testing::Values(Utf16Case{"ASCII", {'a', 'b'}, "ab"},
                      Utf16Case{"stops at NUL", {'a', 0, 'b'}, "a"},
                      Utf16Case{"two bytes", {0xFC}, "\xC3\xBC"},
                      Utf16Case{"three bytes", {0x65E5}, "\xE6\x97\xA5"},
                      Utf16Case{"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
                      Utf16Case{"lone high surrogate", {'x', 0xD800, 'y'}, nullptr},
                      Utf16Case{"high surrogate at the end", {'x', 0xD800}, nullptr},
                      Utf16Case{"lone low surrogate", {0xDC00}, nullptr}),
    ditest::CaseName());

} // namespace
