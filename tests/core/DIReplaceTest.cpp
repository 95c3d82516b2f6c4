#include "di/DIReplace.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReplaceCase {
    const char* what;
    const char* from;
    const char* to;
    const char* text;
    const char* expected;
};

class DIReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(DIReplaceTest, ReplacesEveryOccurrence) {
    const ReplaceCase& c = GetParam();
    RWCString text(c.text);
    DIReplace(c.from, c.to, text);
    EXPECT_EQ(c.expected, text.std()) << "from [" << (c.from ? c.from : "null") << "] to ["
                                      << (c.to ? c.to : "null") << "] in [" << c.text << "]";
}

// clang-format off
const ReplaceCase kReplaceCases[] = {
    {"every occurrence", "x", "y", "axbx", "ayby"},
    {"nothing to replace", "x", "y", "abc", "abc"},              // nothing to replace
    {"replacement creates an occurrence", "ab", "b", "aab", "b"},               // occurrences a replacement creates are replaced too
    {"empty to removes", "x", "", "axbx", "ab"},
    {"null to removes", "x", nullptr, "axbx", "ab"},          // a null to removes
    {"cascade that ends with to as long as from", "ab", "ba", "aabb", "bbaa"},          // a cascade that ends, with to as long as from
    {"cascade that ends with a longer to", "ab", "baa", "abb", "bbaaaa"},        // ... and with a longer to
    {"empty from changes nothing", "", "y", "abc", "abc"},               // an empty from changes nothing
    {"null from changes nothing", nullptr, "y", "abc", "abc"},
    {"to holds from", "%", "%%", "a%b%", "a%%b%%"},         // to holds from: one pass, nothing searched twice
    {"to starts with from", "a", "ab", "aa", "abab"},
    {"to equals from", "a", "a", "aaa", "aaa"},
    {"cascade without end", "ab", "bbaa", "aab", "abbaa"},        // a cascade without end: the one-pass result
    {"each replacement makes the next", "xxa", "xx", "xxaaaa", "xx"},         // each replacement makes the next, to read again
    {"occurrences ending inside a to", "bab", "ab", "bbbabab", "aab"},       // occurrences that end inside a to read again
    {"each one eats into what was written", "aab", "ab", "aaaabb", "abb"},        // each one eats into what was written before
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DIReplaceTest, testing::ValuesIn(kReplaceCases),
                         ditest::CaseName());

TEST(DIReplaceDelimitedTest, DelimitersArePartOfWhatIsReplaced) {
    struct Case {
        const char* from;
        char open, close;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"NAME", '%', '%', "Hi %NAME%, NAME", "Hi Bob, NAME"},
        {"NAME", '<', '>', "<NAME><NAME>%NAME%", "BobBob%NAME%"},
        {"", '%', '%', "a%%b", "aBobb"}, // the search text is the two delimiters
        {"Bob", '(', ')', "(Bob)", "Bob"},
    };
    for (const Case& c : cases) {
        RWCString text(c.text);
        DIReplace(c.from, "Bob", text, c.open, c.close);
        EXPECT_EQ(c.expected, text.std()) << c.text;
    }
}

TEST(DIReplaceTest, KeepsNulsInTheText) {
    RWCString text(std::string("a\0x\0", 4));
    DIReplace("x", "yy", text);
    EXPECT_EQ(std::string("a\0yy\0", 5), text.std());
}

// A replacement that keeps re-creating its occurrence on a large text still
// comes back, with the one-pass result.
TEST(DIReplaceTest, EndlessCascadeOnALargeTextEnds) {
    const std::string original = std::string(20000, 'a') + "b";
    RWCString text(original.c_str());
    DIReplace("ab", "bbaa", text);
    EXPECT_EQ(std::string(19999, 'a') + "bbaa", text.std());
}

} // namespace
