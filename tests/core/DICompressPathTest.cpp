#include "di/DICompressPath.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct CompressCase {
    const char* what;
    char separator;
    const char* pattern;
    const char* path;
    const char* expected;
};

class DICompressPathTest : public testing::TestWithParam<CompressCase> {};

TEST_P(DICompressPathTest, Tidies) {
    const CompressCase& c = GetParam();
    RWCString path(c.path);
    DICompressPath(c.separator, RWCRegexp(c.pattern), path);
    EXPECT_EQ(c.expected, path.std()) << "pattern [" << c.pattern << "] path [" << c.path << "]";
}

const char* const kNever = "#never#";

// clang-format off
const CompressCase kCompressCases[] = {
    {"lone dot", '/', kNever, ".", ""},
    {"dot slash", '/', kNever, "./", ""},
    {"dot file name", '/', kNever, ".x", ".x"},                 // short paths are otherwise left alone
    {"empty path", '/', kNever, "", ""},
    {"dot dot", '/', kNever, "..", ".."},
    {"dot segments between names", '/', kNever, "./a/./b", "a/b"},
    {"runs of dot segments", '/', kNever, "a/./././b", "a/b"},         // runs collapse to one separator
    {"leading dot slash goes once", '/', kNever, "././x", "./x"},             // the leading "./" goes once
    {"nothing to tidy", '/', kNever, "a/b", "a/b"},
    {"backslash separator", '\\', kNever, ".\\a\\.\\b", "a\\b"},      // any separator
    {"other separator left alone", '\\', kNever, "a/./b", "a/./b"},
    {"pattern removes a parent step", '/', "[^/]+/\\.\\./", "a/b/../c", "a/c"},
    {"search resumes where the removal began", '/', "[^/]+/\\.\\./", "a/b/c/../../d", "a/b/../d"}, // the search goes on where the removal began
    {"empty matches", '/', "x*", "axxb/./c", "ab/c"},           // empty matches remove nothing and end
    {"start anchor", '/', "^", "abc", "abc"},
    {"pattern that does not compile", '/', "[", "a/./b", "a/b"},                // a pattern that does not compile matches nothing
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DICompressPathTest, testing::ValuesIn(kCompressCases),
                         ditest::CaseName());

} // namespace
