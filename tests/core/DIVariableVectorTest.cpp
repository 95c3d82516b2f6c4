#include "di/DIVariableVector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DIVariableTest, ValueSemanticsAndEquality) {
    DIVariable a(RWCString("A"), RWCString("1"));
    EXPECT_EQ(RWCString("A"), a.Name());
    EXPECT_EQ(RWCString("1"), a.Value());
    EXPECT_EQ(RWCString("1"), a());
    a = RWCString("2"); // the value only
    EXPECT_EQ(RWCString("A"), a.Name());
    EXPECT_EQ(RWCString("2"), a.Value());

    struct Case {
        DIVariable left, right;
        int equal;
    } const cases[] = {
        {DIVariable("A", "x"), DIVariable("A", "x"), 1},
        {DIVariable("A", "x"), DIVariable("A", "y"), 0}, // same name, other value
        {DIVariable("A", "x"), DIVariable("a", "x"), 0}, // case matters
        {DIVariable("A", RWCString("x\0", 2)), DIVariable("A", "x"), 0},
        {DIVariable(), DIVariable("", ""), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, c.left == c.right) << c.left.Name().std();
        EXPECT_EQ(1 - c.equal, c.left != c.right) << c.left.Name().std();
    }
    DIVariable b;
    b = a;
    EXPECT_EQ(1, b == a);
}

class DIVariableVectorTest : public testing::Test {
protected:
    void SetUp() override {
        vars_.Append("A", "x");
        vars_.Append("B", "y${A}");
        vars_.Append("EMPTY", "");
        vars_.Append("_u1", "U");
        vars_.Append("HOME", "/home/me");
    }

    DIVariableVector vars_;
};

struct SubstituteCase {
    const char* text;
    const char* expected;
};

class DIVariableSubstituteTest : public DIVariableVectorTest,
                                 public testing::WithParamInterface<SubstituteCase> {};

TEST_P(DIVariableSubstituteTest, DefaultSyntax) {
    EXPECT_EQ(GetParam().expected, vars_.Substitute(GetParam().text).std()) << GetParam().text;
}

// clang-format off
const SubstituteCase kSubstituteCases[] = {
    {"${A}", "x"},
    {"a${A}b${A}c", "axbxc"},
    {"$${A}", "$x"},
    {"${B}", "y${A}"},        // a value is not scanned again
    {"${C}", "${C}"},         // unknown names stay as written
    {"${A", "${A"},           // no end delimiter
    {"${ A }", "${ A }"},     // blanks
    {"${1A}", "${1A}"},       // a name may not start with a digit
    {"<${EMPTY}>", "<>"},     // an empty value removes the reference
    {"${a}", "${a}"},         // names are case-sensitive
    {"${_u1}", "U"},
    {"${A${A}}", "${Ax}"},    // only the innermost well-formed reference matches
    {"", ""},
    {"no references", "no references"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DIVariableSubstituteTest, testing::ValuesIn(kSubstituteCases));

TEST_F(DIVariableVectorTest, OtherSyntaxes) {
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        const char* name;
        const char* expected;
    } const cases[] = {
        {"cd %HOME%/bin %A%", "%", "%", "[A-Z]+", "cd /home/me/bin x"},
        {"[[A]] [[HOME]]", "\\[\\[", "]]", "[A-Z]+", "x /home/me"},
        // Patterns that can match the empty text end; an empty match names nothing.
        {"abc", "", "", "", "abc"},
        {"a${A}b", "\\${", "}", "[A-Z]*", "axb"},
        {"${}", "\\${", "}", "[A-Z]*", "${}"},
        {"xAy", "x?", "y?", "A*", "xAy"},
        // Patterns that do not compile match nothing: the text comes back.
        {"${A}", "\\${", "}", "[A-Z", "${A}"},
        {"a\\x", "\\", "x", "", "a\\x"},
        // The end pattern cannot be found inside the reference after the start.
        {"a^b", "a", "^b", "", "a^b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, vars_.Substitute(c.text, c.start, c.end, c.name).std())
            << c.text << " with " << c.start << " " << c.name << " " << c.end;
}

TEST_F(DIVariableVectorTest, DefaultPatternTexts) {
    EXPECT_EQ(RWCString("\\${"), DIVariableVector::s_reDefaultStartDelimeter);
    EXPECT_EQ(RWCString("}"), DIVariableVector::s_reDefaultEndDelimeter);
    EXPECT_EQ(RWCString("[a-zA-Z_][a-zA-Z0-9_]*"), DIVariableVector::s_reDefaultVariableName);
}

TEST_F(DIVariableVectorTest, AppendOfAKnownNameReplacesItsValueInPlace) {
    const unsigned before = vars_.Entries();
    vars_.Append(DIVariable("A", "new"));
    EXPECT_EQ(before, vars_.Entries());
    EXPECT_EQ(0u, vars_.Index("A"));
    EXPECT_EQ(RWCString("new"), vars_[0].Value());
}

TEST_F(DIVariableVectorTest, LookupByName) {
    RWCString value("untouched");
    EXPECT_EQ(0, vars_.Value("missing", value));
    EXPECT_EQ(RWCString("untouched"), value);
    EXPECT_EQ(1, vars_.Value("HOME", value));
    EXPECT_EQ(RWCString("/home/me"), value);
    EXPECT_EQ(RW_NPOS, vars_.Index("a"));
    EXPECT_EQ(RW_NPOS, vars_.Index("A "));
    EXPECT_EQ(RWCString("x"), vars_("A").Value());
    vars_("A") = RWCString("changed");
    EXPECT_EQ(RWCString("changed"), static_cast<const DIVariableVector&>(vars_)("A")());
}

TEST_F(DIVariableVectorTest, IndexFindsTheFirstOfEqualNames) {
    vars_[3].Name() = "A"; // a rename through the reference
    EXPECT_EQ(0u, vars_.Index("A"));
    EXPECT_EQ(RW_NPOS, vars_.Index("_u1"));
}

TEST_F(DIVariableVectorTest, MissingNameOrPositionThrowsInsteadOfReachingOutside) {
    EXPECT_THROW(vars_("missing"), DIE);
    EXPECT_THROW(vars_[vars_.Entries()], DIE);
    const DIVariableVector& constVars = vars_;
    EXPECT_THROW(constVars("missing"), DIE);
    EXPECT_THROW(constVars[RW_NPOS], DIE);
}

TEST(DIVariableVectorGrowthTest, GrowsPastItsFirstStorage) {
    DIVariableVector vars;
    for (unsigned i = 0; i < 130; ++i)
        vars.Append(RWCString(("V" + std::to_string(i)).c_str()), RWCString(char('a' + i % 26), 1));
    EXPECT_EQ(130u, vars.Entries());
    EXPECT_EQ(64u, vars.Index("V64"));
    EXPECT_EQ(RWCString("m"), vars[64].Value());
    EXPECT_EQ("a m", vars.Substitute("${V0} ${V64}").std());
}

TEST(DIVariableVectorCopyTest, CopiesAreDeep) {
    DIVariableVector vars;
    vars.Append("A", "1");
    DIVariableVector copy(vars);
    copy.Append("A", "2");
    copy.Append("B", "3");
    EXPECT_EQ(1u, vars.Entries());
    EXPECT_EQ(RWCString("1"), vars[0].Value());
    vars = copy;
    EXPECT_EQ(2u, vars.Entries());
    EXPECT_EQ("2 3", vars.Substitute("${A} ${B}").std());
}

} // namespace
