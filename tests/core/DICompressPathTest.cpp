#include "di/DICompressPath.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct CompressCase {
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
    {'/', kNever, ".", ""},
    {'/', kNever, "./", ""},
    {'/', kNever, ".x", ".x"},                 // short paths are otherwise left alone
    {'/', kNever, "", ""},
    {'/', kNever, "..", ".."},
    {'/', kNever, "./a/./b", "a/b"},
    {'/', kNever, "a/./././b", "a/b"},         // runs collapse to one separator
    {'/', kNever, "././x", "./x"},             // the leading "./" goes once
    {'/', kNever, "a/b", "a/b"},
    {'\\', kNever, ".\\a\\.\\b", "a\\b"},      // any separator
    {'\\', kNever, "a/./b", "a/./b"},
    {'/', "[^/]+/\\.\\./", "a/b/../c", "a/c"},
    {'/', "[^/]+/\\.\\./", "a/b/c/../../d", "a/b/../d"}, // the search goes on where the removal began
    {'/', "x*", "axxb/./c", "ab/c"},           // empty matches remove nothing and end
    {'/', "^", "abc", "abc"},
    {'/', "[", "a/./b", "a/b"},                // a pattern that does not compile matches nothing
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DICompressPathTest, testing::ValuesIn(kCompressCases),
                         ditest::CaseName());

} // namespace
