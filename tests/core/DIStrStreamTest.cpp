#include "di/DIStrStream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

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

// One step of a seek case: write a text, move the put position, or convert
// (which the standard stream has no counterpart of and must not notice).
struct SeekStep {
    enum { write, seek, seek_to, convert } op;
    const char* text;
    long offset;
    std::ios_base::seekdir dir;
};

SeekStep Write(const char* text) {
    return {SeekStep::write, text, 0, std::ios_base::beg};
}
SeekStep Seek(long offset, std::ios_base::seekdir dir) {
    return {SeekStep::seek, nullptr, offset, dir};
}
SeekStep SeekTo(long position) {
    return {SeekStep::seek_to, nullptr, position, std::ios_base::beg};
}
SeekStep Convert() {
    return {SeekStep::convert, nullptr, 0, std::ios_base::beg};
}

void RunSteps(std::ostream& os, const std::vector<SeekStep>& steps, DIStrStream* di) {
    for (const SeekStep& step : steps) {
        if (step.op == SeekStep::write)
            os << step.text;
        else if (step.op == SeekStep::seek)
            os.seekp(step.offset, step.dir);
        else if (step.op == SeekStep::seek_to)
            os.seekp(std::streampos(step.offset));
        else if (di)
            (void)static_cast<const char*>(*di);
    }
}

// Seeking behaves as in an std::ostringstream: the same text, the same
// position and the same failures, for each table row.
TEST(DIStrStreamTest, SeeksWithinWhatWasWrittenAsAStringStreamDoes) {
    const std::ios_base::seekdir beg = std::ios_base::beg, cur = std::ios_base::cur,
                                 end = std::ios_base::end;
    const std::string longer(100, 'x');
    struct Case {
        const char* what;
        std::vector<SeekStep> steps;
        const char* text; // expected, null where only the comparison is checked
        bool fails;
    };
    const Case cases[] = {
        {"overwrite the start", {Write("abc"), SeekTo(0), Write("X")}, "Xbc", false},
        {"back one after a conversion",
         {Write("ab"), Convert(), Seek(-1, cur), Write("c")},
         "ac",
         false},
        {"overwrite and extend", {Write("abc"), Seek(1, beg), Write("XYZ")}, "aXYZ", false},
        {"to the end and on",
         {Write("abc"), Seek(0, beg), Seek(0, end), Write("d")},
         "abcd",
         false},
        {"from the end", {Write("abc"), Seek(-2, end), Write("X")}, "aXc", false},
        {"forward within the text",
         {Write("abcd"), SeekTo(0), Seek(2, cur), Write("X")},
         "abXd",
         false},
        {"converted after seeking back",
         {Write("abc"), SeekTo(1), Convert(), Write("X")},
         "aXc",
         false},
        {"past the end", {Write("abc"), SeekTo(4), Write("d")}, "abc", true},
        {"past the end from the end", {Write("abc"), Seek(1, end)}, "abc", true},
        {"before the start", {Write("abc"), Seek(-4, cur), Write("d")}, "abc", true},
        {"before the start from the end", {Write("abc"), Seek(-4, end)}, "abc", true},
        {"empty stream at 0", {SeekTo(0), Write("a")}, "a", false},
        {"empty stream past 0", {SeekTo(1)}, "", true},
        {"back into a grown text",
         {Write(longer.c_str()), Write(longer.c_str()), SeekTo(10), Write("ab"), Seek(0, end),
          Write("!")},
         nullptr,
         false},
        {"grow after seeking back",
         {Write("abc"), SeekTo(1), Write(longer.c_str())},
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        DIStrStream s;
        std::ostringstream standard;
        RunSteps(s, c.steps, &s);
        RunSteps(standard, c.steps, nullptr);
        EXPECT_EQ(standard.str(), std::string(static_cast<const char*>(s))) << c.what;
        if (c.text) {
            EXPECT_EQ(c.text, standard.str()) << c.what;
        }
        EXPECT_EQ(c.fails, s.fail()) << c.what;
        EXPECT_EQ(standard.fail(), s.fail()) << c.what;
        EXPECT_EQ(standard.tellp(), s.tellp()) << c.what;
    }
}

TEST(DIStrStreamTest, HasNoGetPositionToMove) {
    DIStrStream s;
    s << "abc";
    const std::streampos none(std::streamoff(-1));
    EXPECT_EQ(none, s.rdbuf()->pubseekoff(0, std::ios_base::beg, std::ios_base::in));
    EXPECT_EQ(none, s.rdbuf()->pubseekpos(0, std::ios_base::in | std::ios_base::out));
    EXPECT_EQ(std::streampos(1), s.rdbuf()->pubseekpos(1, std::ios_base::out));
    s << "X";
    EXPECT_STREQ("aXc", static_cast<const char*>(s));
}

} // namespace
