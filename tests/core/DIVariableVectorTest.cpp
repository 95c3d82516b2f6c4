#include "di/DIVariableVector.h"

#include "di/RWCRegexp.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <random>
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
    const char* what;
    const char* text;
    const char* expected;
};

class DIVariableSubstituteTest : public DIVariableVectorTest,
                                 public testing::WithParamInterface<SubstituteCase> {};

TEST_P(DIVariableSubstituteTest, DefaultSyntax) {
    EXPECT_EQ(GetParam().expected, vars_.Substitute(GetParam().text).std()) << GetParam().text;
}

// The default syntax is scanned for directly; the same syntax written with
// another name pattern goes through the pattern engine and must agree.
TEST_P(DIVariableSubstituteTest, SameSyntaxThroughThePatternEngine) {
    EXPECT_EQ(GetParam().expected,
              vars_.Substitute(GetParam().text, "\\${", "}", "[_a-zA-Z][_a-zA-Z0-9]*").std())
        << GetParam().text;
}

// clang-format off
const SubstituteCase kSubstituteCases[] = {
    {"one reference", "${A}", "x"},
    {"two references", "a${A}b${A}c", "axbxc"},
    {"dollar before a reference", "$${A}", "$x"},
    {"value not scanned again", "${B}", "y${A}"},        // a value is not scanned again
    {"unknown name stays", "${C}", "${C}"},         // unknown names stay as written
    {"no end delimiter", "${A", "${A"},           // no end delimiter
    {"blanks in the name", "${ A }", "${ A }"},     // blanks
    {"name starting with a digit", "${1A}", "${1A}"},       // a name may not start with a digit
    {"empty value", "<${EMPTY}>", "<>"},     // an empty value removes the reference
    {"names tell capitals apart", "${a}", "${a}"},         // names are case-sensitive
    {"underscore and digit in the name", "${_u1}", "U"},
    {"innermost reference matches", "${A${A}}", "${Ax}"},    // only the innermost well-formed reference matches
    {"empty text", "", ""},
    {"no references", "no references", "no references"},
    {"dollar alone", "$", "$"},
    {"dollar at the end", "a${A}$", "ax$"},
    {"open at the end", "a${", "a${"},
    {"name at the end", "${A}${HOME", "x${HOME"},
    {"dollar inside a name ends it", "${HO$ME}${A}", "${HO$ME}x"},
    {"dollar right after the name", "${A$", "${A$"},
    {"reference after a broken one", "${ ${A}", "${ x"},
    {"brace without a dollar", "{A}", "{A}"},
    {"dollar without a brace", "$A}", "$A}"},
    {"references side by side", "${A}${HOME}${A}", "x/home/mex"},
    {"close brace first", "}${A}{", "}x{"},
    {"bytes above 127 in the name", "${A\xC3\xA9}", "${A\xC3\xA9}"},
    {"bytes above 127 around", "\xC3\xA9${A}\xFF", "\xC3\xA9x\xFF"},
    // Where a '$' opens nothing, the next references are looked for in
    // blocks of sixteen bytes: at a block's first and last places, after
    // many stray '$', and again after a long stretch without one.
    {"stray dollars every other byte", "$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.${A}$", "$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.$.x$"},
    {"reference right after a stray dollar", "$${A}${HOME}", "$x/home/me"},
    {"reference at a block's last place", "$...............${A}", "$...............x"},
    {"reference at the next block's first place", "$................${A}................", "$................x................"},
    {"reference after a long stretch", "$ ................................................................................${A} $", "$ ................................................................................x $"},
    {"stray dollars up to the end", "${A}$..$.$$", "x$..$.$$"},
    {"opening at the end", "$.......${", "$.......${"},
    {"double-byte text", "\x93\xFA${A}\x96\x7B", "\x93\xFAx\x96\x7B"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DIVariableSubstituteTest, testing::ValuesIn(kSubstituteCases),
                         ditest::CaseName());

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

TEST_F(DIVariableVectorTest, SubstituteFindsNamesAsTheyAreNow) {
    EXPECT_EQ("x U", vars_.Substitute("${A} ${_u1}").std());
    vars_[3].Name() = "A";   // a second "A": the first still wins
    vars_[4].Name() = "NEW"; // HOME renamed between two calls
    EXPECT_EQ("x ${_u1} ${HOME} /home/me", vars_.Substitute("${A} ${_u1} ${HOME} ${NEW}").std());
    vars_[0].Name() = "Z";
    EXPECT_EQ("U x", vars_.Substitute("${A} ${Z}").std());
}

TEST_F(DIVariableVectorTest, MissingNameOrPositionThrowsInsteadOfReachingOutside) {
    EXPECT_THROW(vars_("missing"), DIE);
    EXPECT_THROW(vars_[vars_.Entries()], DIE);
    const DIVariableVector& constVars = vars_;
    EXPECT_THROW(constVars("missing"), DIE);
    EXPECT_THROW(constVars[RW_NPOS], DIE);
}

// Substitute written plainly: copy each reference, cut its name out as a new
// string and look it up with Index.
RWCString SubstitutePlainly(const DIVariableVector& vars, const RWCString& text, const char* start,
                            const char* end, const char* name) {
    const RWCRegexp reference((std::string(start) + name + end).c_str());
    const RWCRegexp startDelimiter(start), endDelimiter(end);
    RWCString result;
    unsigned p = 0;
    while (p <= text.length()) {
        unsigned m = 0;
        const unsigned q = reference.index(text, &m, p);
        if (q == RW_NPOS)
            break;
        if (m == 0) {
            result.append(text.data() + p, (q < text.length() ? q + 1 : q) - p);
            p = q + 1;
            continue;
        }
        const RWCString ref(text.data() + q, m);
        unsigned k = 0, e = RW_NPOS;
        const unsigned s = startDelimiter.index(ref, &k, 0);
        if (s != RW_NPOS)
            e = endDelimiter.index(ref, nullptr, s + k);
        const unsigned at =
            e == RW_NPOS ? RW_NPOS : vars.Index(RWCString(ref.data() + s + k, e - (s + k)));
        if (at != RW_NPOS)
            result.append(text.data() + p, q - p).append(vars[at].Value());
        else
            result.append(text.data() + p, q + m - p);
        p = q + m;
    }
    if (p < text.length())
        result.append(text.data() + p, text.length() - p);
    return result;
}

TEST(DIVariableVectorRandomTest, GivesWhatThePlainLookupGives) {
    struct Syntax {
        const char *start, *end, *name;
    } const syntaxes[] = {
        {"\\${", "}", "[a-zA-Z_][a-zA-Z0-9_]*"}, // the default
        {"%", "%", "[AB_]*"},                    // equal delimiters, empty names
        {"\\[", "]", ".*"},                      // a name that takes what it can
        {"^\\${", "}$", "[AB]+"},                // anchored: the whole text or nothing
        {"a?", "b?", "A*"},                      // every part may be empty
    };
    std::mt19937 random(1222);
    const auto pick = [&](const char* alphabet, std::size_t maxLength) {
        const std::size_t letters = std::char_traits<char>::length(alphabet);
        std::string s(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), ' ');
        for (char& c : s)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, letters - 1)(random)];
        return RWCString(s);
    };
    for (int round = 0; round < 300; ++round) {
        DIVariableVector vars;
        for (int i = 0; i < 6; ++i)
            vars.Append(pick("AB_", 2), pick("xy${}", 3));
        // Renames through the reference may make equal names, or empty ones.
        for (int i = 0; i < 2 && vars.Entries() > 0; ++i)
            vars[std::uniform_int_distribution<unsigned>(0, vars.Entries() - 1)(random)].Name() =
                pick("AB", 2);
        for (const Syntax& x : syntaxes) {
            const RWCString text = pick("${}[]%AB_ab", 24);
            ASSERT_EQ(SubstitutePlainly(vars, text, x.start, x.end, x.name).std(),
                      vars.Substitute(text, x.start, x.end, x.name).std())
                << "text [" << text.std() << "] with " << x.start << " " << x.name << " " << x.end;
        }
    }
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
