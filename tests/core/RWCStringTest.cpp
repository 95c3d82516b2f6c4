#include "di/RWCString.h"
#include "di/RWCSubString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

TEST(RWCStringTest, ConstructionKeepsEmbeddedNulsAndTerminates) {
    const RWCString s("a\0b", 3);
    EXPECT_EQ(3u, s.length());
    EXPECT_EQ('\0', s[1]);
    EXPECT_EQ('\0', s.data()[3]);
    EXPECT_EQ(0u, RWCString(static_cast<const char*>(nullptr)).length());
    EXPECT_EQ(RWCString("xxx"), RWCString('x', 3));
    EXPECT_TRUE(RWCString().isNull());
}

TEST(RWCStringTest, ReplaceAppendsPrependsAndErases) {
    struct Case {
        const char* start;
        unsigned pos, n;
        const char* text;
        unsigned m;
        const char* result;
    } const cases[] = {
        {"hello", 1, 3, "EY", 2, "hEYo"},   // ordinary replacement
        {"hello", 5, 0, "!", 1, "hello!"},  // append
        {"hello", 0, 0, ">", 1, ">hello"},  // prepend
        {"hello", 1, 2, nullptr, 0, "hlo"}, // erase with a null text
        {"hello", 3, 99, "P", 1, "helP"},   // n clamped to the end
        {"hello", 99, 1, "!", 1, "hello!"}, // pos past the end appends
        {"", 0, 0, "abc", 2, "ab"},         // only m characters are taken
    };
    for (const Case& c : cases) {
        RWCString s(c.start);
        s.replace(c.pos, c.n, c.text, c.m);
        EXPECT_EQ(RWCString(c.result), s) << c.start << " " << c.pos << " " << c.n;
    }
}

TEST(RWCStringTest, ReplaceWithItselfIsSafe) {
    RWCString s("abc");
    s.replace(1, 1, s);
    EXPECT_EQ(RWCString("aabcc"), s);
    s.append(s);
    EXPECT_EQ(RWCString("aabccaabcc"), s);
}

TEST(RWCStringTest, IndexOfText) {
    struct Case {
        const char* text;
        const char* pattern;
        unsigned start;
        RWCString::caseCompare cmp;
        unsigned expected;
    } const cases[] = {
        {"abcabc", "bc", 0, RWCString::exact, 1},
        {"abcabc", "bc", 2, RWCString::exact, 4},
        {"abcabc", "BC", 0, RWCString::exact, RW_NPOS},
        {"abcabc", "BC", 0, RWCString::ignoreCase, 1},
        {"abc", "", 1, RWCString::exact, 1},       // an empty text is found at start
        {"abc", "", 4, RWCString::exact, RW_NPOS}, // start past the end
        {"abc", "abcd", 0, RWCString::exact, RW_NPOS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RWCString(c.text).index(c.pattern, c.start, c.cmp))
            << c.text << " / " << c.pattern;
    EXPECT_EQ(2u, RWCString("a\0b", 3).index("b", 1, 0));
}

TEST(RWCStringTest, FirstLastContains) {
    const RWCString s("a/b/c");
    EXPECT_EQ(1u, s.first('/'));
    EXPECT_EQ(3u, s.last('/'));
    EXPECT_EQ(RW_NPOS, s.first('x'));
    EXPECT_TRUE(s.contains("b/c"));
    EXPECT_FALSE(s.contains("B/C"));
    EXPECT_TRUE(s.contains("B/C", RWCString::ignoreCase));
}

TEST(RWCStringTest, CompareAndConcatenate) {
    EXPECT_LT(RWCString("a").compareTo("b"), 0);
    EXPECT_EQ(0, RWCString("ABC").compareTo("abc", RWCString::ignoreCase));
    EXPECT_GT(RWCString("\xff").compareTo("a"), 0); // bytes compare unsigned
    EXPECT_LT(RWCString("ab").compareTo("abc"), 0);
    EXPECT_EQ(RWCString("ab\0c", 4), RWCString("ab") + RWCString("\0c", 2));
    EXPECT_EQ(RWCString("xyz"), "x" + RWCString("y") + "z");
    EXPECT_NE(RWCString("a\0b", 3), "a");
}

TEST(RWCStringTest, SubstringsReadAndWriteThrough) {
    RWCString s("hello world");
    EXPECT_EQ(RWCString("world"), RWCString(s(6, 5)));
    s(0, 5) = "HI";
    EXPECT_EQ(RWCString("HI world"), s);
    EXPECT_EQ(RWCString("rld"), RWCString(s(5, 99))); // clamped
    EXPECT_TRUE(s(99, 1).isNull());
    EXPECT_EQ(RW_NPOS, s(99, 1).start());
    RWCSubString nothing = s(99, 1);
    nothing = "x"; // a null substring changes nothing
    EXPECT_EQ(RWCString("HI world"), s);
    const RWCString& cs = s;
    EXPECT_EQ('w', cs(3, 2)[0]);
}

TEST(RWCStringTest, RemoveInsertAndCase) {
    RWCString s("abcdef");
    s.remove(4);
    EXPECT_EQ(RWCString("abcd"), s);
    s.remove(1, 2);
    EXPECT_EQ(RWCString("ad"), s);
    s.remove(9, 1);
    s.insert(1, "BC");
    EXPECT_EQ(RWCString("aBCd"), s);
    s.toUpper();
    EXPECT_EQ(RWCString("ABCD"), s);
    s.toLower();
    EXPECT_EQ(RWCString("abcd"), s);
}

// A length must fit in an unsigned: growth past 4 GiB - 1 bytes throws
// before anything is read, allocated or changed.
TEST(RWCStringTest, GrowingPastAnUnsignedLengthThrowsAndChangesNothing) {
    const char few[] = "xyz";
    struct Case {
        const char* what;
        void (*grow)(RWCString& s, const char* few);
    };
    const Case cases[] = {
        {"append copies of a character",
         [](RWCString& s, const char*) { s.append('x', 0xFFFFFFFFu); }},
        {"append bytes", [](RWCString& s, const char* f) { s.append(f, 0xFFFFFFFFu); }},
        {"replace inserting bytes",
         [](RWCString& s, const char* f) { s.replace(1, 0, f, 0xFFFFFFFEu); }},
        {"prepend bytes", [](RWCString& s, const char* f) { s.prepend(f, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        RWCString s("ab");
        EXPECT_THROW(c.grow(s, few), std::length_error) << c.what;
        EXPECT_EQ(RWCString("ab"), s) << c.what;
    }
    // Replacing as many bytes as are added keeps the length: no throw.
    RWCString s("ab");
    s.replace(0, 2, few, 2);
    EXPECT_EQ(RWCString("xy"), s);
}

TEST(RWCStringTest, StreamsEveryByte) {
    std::ostringstream out;
    out << RWCString("a\0b", 3);
    EXPECT_EQ(std::string("a\0b", 3), out.str());
}

} // namespace
