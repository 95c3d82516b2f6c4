#include "di/DIStringComponents.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// "aaa" "bb" "c" as components 0, 1 and 2 of "aaabbc".
DIStringComponents ThreeAdjacent() {
    DIStringComponents s(RWCString("aaabbc"), 3);
    s.Set(0, 0, 3);
    s.Set(1, 3, 2);
    s.Set(2, 5, 1);
    return s;
}

std::string TextOf(const DIStringComponents& s) {
    return s.String().std();
}

TEST(DIStringComponentsTest, ConstructionAndAbsentComponents) {
    const DIStringComponents none;
    EXPECT_EQ(0u, none.Components());
    EXPECT_THROW(none.Value(0), DIE);

    const DIStringComponents s(RWCString("text"), 2);
    EXPECT_EQ(2u, s.Components());
    EXPECT_EQ("text", TextOf(s));
    EXPECT_EQ(RW_NPOS, s.Start(1));
    EXPECT_EQ(nullptr, s.Value(1));
    EXPECT_EQ(1, s.IsNull(1));
}

// A count whose table cannot be sized throws before anything changes: the
// constructors throw, Initialize leaves the text and table as they were.
TEST(DIStringComponentsTest, CountTooLargeForTheTableThrowsAndChangesNothing) {
    struct Case {
        const char* what;
        unsigned count;
    };
    const Case cases[] = {
        {"one past the largest table", 357913942u},
        {"three words per component wrap 32 bits", 0x55555556u},
        {"all ones", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(DIStringComponents{c.count}, std::length_error) << c.what;
        EXPECT_THROW(DIStringComponents(RWCString("text"), c.count), std::length_error) << c.what;
        DIStringComponents s = ThreeAdjacent();
        s.Value(1);
        EXPECT_THROW(s.Initialize(c.count), std::length_error) << c.what;
        ASSERT_EQ(3u, s.Components()) << c.what;
        EXPECT_EQ("aaabbc", TextOf(s)) << c.what;
        EXPECT_EQ(3u, s.Start(1)) << c.what;
        EXPECT_EQ(2u, s.Length(1)) << c.what;
        EXPECT_STREQ("bb", s.Value(1)) << c.what;
        EXPECT_STREQ("c", s.Value(2)) << c.what;
        const DIStringComponents copy(s);
        EXPECT_EQ(5u, copy.Start(2)) << c.what;
    }
}

// The largest table that can be sized is 4 GiB, more than a 32-bit process
// can allocate: std::bad_alloc, and the object stays as it was.
TEST(DIStringComponentsTest, TableThatCannotBeAllocatedThrowsBadAlloc) {
    if (sizeof(void*) != 4)
        return; // a 64-bit process might really get it
    EXPECT_THROW(DIStringComponents{357913941u}, std::bad_alloc);
    DIStringComponents s = ThreeAdjacent();
    EXPECT_THROW(s.Initialize(357913941u), std::bad_alloc);
    ASSERT_EQ(3u, s.Components());
    EXPECT_STREQ("aaa", s.Value(0));
}

TEST(DIStringComponentsTest, PresentEmptyComponentIsEmptyTextNotNull) {
    DIStringComponents s(RWCString("ab"), 2);
    s.Set(0, 0, 0); // empty, asked for first
    s.Set(1, 0, 2);
    ASSERT_NE(nullptr, s.Value(0));
    EXPECT_STREQ("", s.Value(0));
    EXPECT_STREQ("ab", s.Value(1));
    EXPECT_EQ(1, s.IsNull(0));
    EXPECT_EQ(0, s.IsNull(1));
}

// One edit of component `index` of ThreeAdjacent(); starts and the text after it.
struct ModifyCase {
    const char* what;
    unsigned index;
    DIStringComponents::modify_action action;
    const char* data;
    const char* text;
    unsigned starts[3];
    unsigned lengths[3];
};

class DIStringComponentsModifyTest : public testing::TestWithParam<ModifyCase> {};

TEST_P(DIStringComponentsModifyTest, MovesLaterComponentsOnly) {
    const ModifyCase& c = GetParam();
    DIStringComponents s = ThreeAdjacent();
    s.Modify(c.index, c.action, RWCString(c.data));
    EXPECT_EQ(c.text, TextOf(s)) << c.what;
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(c.starts[i], s.Start(i)) << c.what << ", component " << i;
        EXPECT_EQ(c.lengths[i], s.Length(i)) << c.what << ", component " << i;
    }
    EXPECT_NO_THROW(s.Validate()) << c.what;
}

// clang-format off
const ModifyCase kModifyCases[] = {
    {"append nothing", 1, DIStringComponents::append, "", "aaabbc", {0, 3, 5}, {3, 2, 1}},
    {"prepend nothing", 1, DIStringComponents::prepend, "", "aaabbc", {0, 3, 5}, {3, 2, 1}},
    {"replace, same length", 1, DIStringComponents::replace, "XY", "aaaXYc", {0, 3, 5}, {3, 2, 1}},
    {"append", 0, DIStringComponents::append, "xx", "aaaxxbbc", {0, 5, 7}, {5, 2, 1}},
    {"prepend", 1, DIStringComponents::prepend, "x", "aaaxbbc", {0, 3, 6}, {3, 3, 1}},
    {"replace shrinks", 1, DIStringComponents::replace, "", "aaac", {0, 3, 3}, {3, 0, 1}},
    {"replace grows", 2, DIStringComponents::replace, "CCC", "aaabbCCC", {0, 3, 5}, {3, 2, 3}},
    {"unknown action 7 prepends", 2, DIStringComponents::modify_action(7), "z", "aaabbzc",
     {0, 3, 5}, {3, 2, 2}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edits, DIStringComponentsModifyTest, testing::ValuesIn(kModifyCases),
                         ditest::CaseName());

TEST(DIStringComponentsTest, EditSkipsAbsentComponents) {
    DIStringComponents s(RWCString("ab"), 3);
    s.Set(0, 0, 1);
    s.Set(2, 1, 1);
    s.Append(0, "123", 3);
    EXPECT_EQ(RW_NPOS, s.Start(1));
    EXPECT_EQ(4u, s.Start(2));
    EXPECT_STREQ("b", s.Value(2));
}

TEST(DIStringComponentsTest, EditKeepsNulsAndMayUseOwnCharacters) {
    DIStringComponents s = ThreeAdjacent();
    s.Append(2, RWCString("\0z", 2));
    EXPECT_EQ(std::string("aaabbc\0z", 8), TextOf(s));
    EXPECT_EQ(3u, s.Length(2));
    s.Replace(1, s.String().data(), 3); // the object's own text as data
    EXPECT_EQ(std::string("aaaaaac\0z", 9), TextOf(s));
}

TEST(DIStringComponentsTest, EditOfAbsentOrMissingComponentThrowsAndChangesNothing) {
    DIStringComponents s(RWCString("ab"), 2);
    s.Set(0, 0, 2);
    EXPECT_THROW(s.Append(1, "x", 1), DIE);
    EXPECT_THROW(s.Append(2, "x", 1), DIE);
    EXPECT_EQ("ab", TextOf(s));
    EXPECT_EQ(2u, s.Length(0));
}

TEST(DIStringComponentsTest, CopiesFollowEditsOfTheirComponent) {
    DIStringComponents s = ThreeAdjacent();
    EXPECT_STREQ("bb", s.Value(1));
    s.Modify(0, DIStringComponents::append, "xx", 2);
    EXPECT_STREQ("bb", s.Value(1));
    EXPECT_STREQ("aaaxx", s.Value(0));

    // Copies made out of index order, then a length change of the first copy.
    DIStringComponents t = ThreeAdjacent();
    EXPECT_STREQ("c", t.Value(2));
    EXPECT_STREQ("aaa", t.Value(0));
    t.Replace(2, "longer", 6);
    t.Replace(0, "", 0);
    EXPECT_STREQ("longer", t.Value(2));
    EXPECT_STREQ("", t.Value(0));
    EXPECT_STREQ("bb", t.Value(1));
}

TEST(DIStringComponentsTest, SettersDoNotRefreshCopies) {
    DIStringComponents s = ThreeAdjacent();
    EXPECT_STREQ("bb", s.Value(1));
    s.Set(1, 4, 1);
    EXPECT_STREQ("bb", s.Value(1)); // the copy made before
    s.String(RWCString("aaabbc"));
    EXPECT_STREQ("b", s.Value(1));
}

TEST(DIStringComponentsTest, RangeSetPastTheTextGivesOnlyWhatExists) {
    DIStringComponents s(RWCString("abc"), 1);
    s.Set(0, 2, 10);
    EXPECT_STREQ("c", s.Value(0));
    s.Set(0, 50, 1); // no longer refreshed, and never read outside
    EXPECT_STREQ("c", s.Value(0));
    DIStringComponents t(RWCString("abc"), 1);
    t.Set(0, 50, 1);
    EXPECT_STREQ("", t.Value(0));
    EXPECT_THROW(t.Validate(), DIE);
}

// A copy shorter than its component (the range grew after Value) changes by
// less than the component when it is edited: the copies after it move by
// the copy's own change, so they stay readable.
TEST(DIStringComponentsTest, EditOfACopyShorterThanItsComponentKeepsLaterCopies) {
    DIStringComponents s(RWCString("abcdefgh"), 2);
    s.Set(0, 0, 0);
    s.Set(1, 6, 2);
    EXPECT_STREQ("", s.Value(0));
    EXPECT_STREQ("gh", s.Value(1));
    s.Length(0, 5); // the copy of component 0 stays empty
    s.Replace(0, "", 0);
    EXPECT_STREQ("gh", s.Value(1));
    EXPECT_STREQ("", s.Value(0));
    s.Replace(0, "XY", 2);
    EXPECT_STREQ("XY", s.Value(0));
    EXPECT_STREQ("gh", s.Value(1));
}

struct ValidateCase {
    const char* what;
    const char* text;
    unsigned starts[3];
    unsigned lengths[3];
    bool valid;
};

class DIStringComponentsValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(DIStringComponentsValidateTest, ChecksOrderOverlapAndEnd) {
    const ValidateCase& c = GetParam();
    DIStringComponents s(RWCString(c.text), 3);
    for (unsigned i = 0; i < 3; ++i)
        s.Set(i, c.starts[i], c.lengths[i]);
    if (c.valid) {
        EXPECT_NO_THROW(s.Validate()) << c.what;
        return;
    }
    try {
        s.Validate();
        ADD_FAILURE() << c.what << ": no exception";
    } catch (const DIE& e) {
        EXPECT_EQ(0, e.Reason()) << c.what;
        EXPECT_STREQ("", e.Explanation()) << c.what;
    }
}

// clang-format off
const ValidateCase kValidateCases[] = {
    {"adjacent", "abcdef", {0, 3, 5}, {3, 2, 1}, true},
    {"gaps", "abcdef", {1, 3, 5}, {1, 1, 0}, true},
    {"empty at the end", "abc", {0, 3, 3}, {3, 0, 0}, true},
    {"absent skipped", "abc", {0, RW_NPOS, 1}, {1, 0, 2}, true},
    {"starts inside the previous", "abcdef", {0, 2, 5}, {3, 2, 1}, false},
    {"runs past the end", "abc", {0, 1, 2}, {1, 1, 2}, false},
    {"out of index order", "abcdef", {3, RW_NPOS, 0}, {2, 0, 1}, false},
    {"start plus length wraps", "abc", {0, 1, 2}, {1, 1, 0xFFFFFFFFu}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tables, DIStringComponentsValidateTest, testing::ValuesIn(kValidateCases),
                         ditest::CaseName());

TEST(DIStringComponentsTest, StringWithTextThatDoesNotFitThrowsButKeepsIt) {
    DIStringComponents s = ThreeAdjacent();
    EXPECT_STREQ("c", s.Value(2));
    EXPECT_THROW(s.String(RWCString("short")), DIE);
    EXPECT_EQ("short", TextOf(s));
    EXPECT_EQ(5u, s.Start(2));
    s.Set(2, 4, 1);
    EXPECT_STREQ("t", s.Value(2)); // the old copy was dropped
}

TEST(DIStringComponentsTest, ResetAndInitializeMakeEverythingAbsent) {
    DIStringComponents s = ThreeAdjacent();
    s.Value(1);
    s.Reset();
    EXPECT_EQ(3u, s.Components());
    EXPECT_EQ("", TextOf(s));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(RW_NPOS, s.Start(i));
        EXPECT_EQ(0u, s.Length(i));
        EXPECT_EQ(nullptr, s.Value(i));
    }
    DIStringComponents t = ThreeAdjacent();
    t.Initialize(5);
    EXPECT_EQ(5u, t.Components());
    EXPECT_EQ("aaabbc", TextOf(t));
    EXPECT_EQ(nullptr, t.Value(4));
}

TEST(DIStringComponentsTest, CopiesEvolveIndependently) {
    DIStringComponents source = ThreeAdjacent();
    const char* handedOut = source.Value(1);
    DIStringComponents copy(source);
    EXPECT_STREQ("bb", copy.Value(1));
    copy.Append(1, "++", 2);
    source.Replace(0, "", 0);
    EXPECT_STREQ("bb", handedOut); // the source's pointer is untouched by the copy
    EXPECT_STREQ("bb++", copy.Value(1));
    EXPECT_EQ("aaabb++c", TextOf(copy));
    EXPECT_EQ("bbc", TextOf(source));
    EXPECT_EQ(0u, source.Start(1));

    DIStringComponents assigned;
    assigned = copy;
    EXPECT_EQ(3u, assigned.Components());
    EXPECT_STREQ("bb++", assigned.Value(1));
    const DIStringComponents& self = assigned; // assigned to itself
    assigned = self;
    EXPECT_EQ("aaabb++c", TextOf(assigned));
}

} // namespace
