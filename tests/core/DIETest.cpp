#include "di/DIE.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A family class built the standard way: its own reasons and default texts.
class SampleE : public DIE {
public:
    enum reason { first, second };
    SampleE(reason r, const char* explanation) : DIE(r, "f", 1, explanation) {}

private:
    const char* DefaultExplanation() override {
        switch (DIE::Reason()) {
        case first:
            return "first default";
        case second:
            return "second default";
        default:
            return nullptr;
        }
    }
};

TEST(DIETest, FileAndLineConstructorHasNoReason) {
    const DIE e("a", 1);
    EXPECT_EQ(-1, e.Reason());
    EXPECT_STREQ("Unknown exception", e.Explanation());
}

TEST(DIETest, NullExplanationStaysEmptyUntilAsked) {
    DIE e(3, "a", 1, nullptr);
    EXPECT_EQ(3, e.Reason());
    EXPECT_STREQ("", e.Explanation());
    e.Explanation(nullptr);
    EXPECT_STREQ("No reason given", e.Explanation());
}

TEST(DIETest, ReasonSetsItsDefaultText) {
    struct Case {
        int reason;
        const char* text;
    } const cases[] = {
        {-1, "Unknown exception"}, // DIE's own table
        {0, "Index out of range"},
        {7, "No reason given"}, // outside every table
    };
    for (const Case& c : cases) {
        DIE e(42, "a", 1, "old");
        e.Reason(c.reason);
        EXPECT_EQ(c.reason, e.Reason());
        EXPECT_STREQ(c.text, e.Explanation()) << c.reason;
    }
}

TEST(DIETest, LastExplanationWins) {
    DIE e(1, "a", 1, "first");
    e.Explanation("second");
    EXPECT_STREQ("second", e.Explanation());
}

TEST(DIETest, ExplanationMayComeFromItself) {
    DIE e(1, "a", 1, "some text");
    e.Explanation(e.Explanation() + 5);
    EXPECT_STREQ("text", e.Explanation());
}

TEST(DIETest, LocationPrefixIsKept) {
    struct Case {
        const char* initial;
        const char* replaced;
    } const cases[] = {
        // marker, file, ": ", old text: only the text after ": " is replaced
        {"An exception was thrown in file.cpp: old", "An exception was thrown in file.cpp: new"},
        // the first ": " after the marker ends the prefix
        {"An exception was thrown in a: b: c", "An exception was thrown in a: new"},
        // marker without ": " after it: kept whole, new text appended
        {"An exception was thrown in nothing", "An exception was thrown in nothingnew"},
        // the marker must start the text
        {"x An exception was thrown in f: old", "new"},
    };
    for (const Case& c : cases) {
        DIE e(1, "a", 1, c.initial);
        e.Explanation("new");
        EXPECT_STREQ(c.replaced, e.Explanation()) << c.initial;
    }
}

TEST(DIETest, DerivedTableThenDIEsTableThenFallback) {
    SampleE e(SampleE::second, nullptr);
    EXPECT_STREQ("", e.Explanation());
    e.Explanation(nullptr);
    EXPECT_STREQ("second default", e.Explanation());
    e.Reason(0); // the family table comes before DIE's "Index out of range"
    EXPECT_STREQ("first default", e.Explanation());
    e.Reason(-1);
    EXPECT_STREQ("Unknown exception", e.Explanation());
    e.Reason(9);
    EXPECT_STREQ("No reason given", e.Explanation());
}

TEST(DIETest, CopyAndAssignCarryReasonAndText) {
    const DIE original(5, "a", 1, "text");
    DIE copy(original);
    EXPECT_EQ(5, copy.Reason());
    EXPECT_STREQ("text", copy.Explanation());

    DIE target("b", 2);
    target = original;
    EXPECT_EQ(5, target.Reason());
    EXPECT_STREQ("text", target.Explanation());
    EXPECT_NE(original.Explanation(), target.Explanation()); // owned, not shared

    DIE& self = target;
    target = self;
    EXPECT_STREQ("text", target.Explanation());
}

} // namespace
