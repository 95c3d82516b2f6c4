#include "di/DIStrStream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <string>

namespace {

TEST(DIStrStreamTest, ConvertsWhileWritingGoesOn) {
    DIStrStream s;
    EXPECT_STREQ("", static_cast<const char*>(s));
    s << "ab";
    EXPECT_STREQ("ab", static_cast<const char*>(s));
    s << 'c';
    EXPECT_STREQ("abc", static_cast<const char*>(s));
    EXPECT_EQ(RWCString("abc"), static_cast<RWCString>(s));
    EXPECT_EQ(RWCString("abc"), static_cast<RWCString>(s)); // any number of times
}

TEST(DIStrStreamTest, AcceptsWhatAnOutputStreamAccepts) {
    DIStrStream s;
    s << 42 << ' ' << std::hex << 255 << std::dec << ' ' << std::setw(4) << std::setfill('0') << 7
      << ' ' << 1.5 << ' ' << RWCString("rw") << std::flush;
    EXPECT_STREQ("42 ff 0007 1.5 rw", static_cast<const char*>(s));
    EXPECT_EQ(std::streampos(17), s.tellp());
}

TEST(DIStrStreamTest, GrowsPastItsFirstBlock) {
    DIStrStream s;
    const std::string line(1000, 'x');
    for (int i = 0; i < 10; ++i) {
        s << line;
        EXPECT_EQ((i + 1) * line.size(), std::string(static_cast<const char*>(s)).size());
    }
    s.write("end", 3);
    const RWCString text = s;
    EXPECT_EQ(10003u, text.length());
    EXPECT_EQ(9999u, text.index("xend"));
}

} // namespace
