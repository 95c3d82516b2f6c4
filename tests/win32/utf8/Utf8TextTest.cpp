// The string, pattern and URL classes on UTF-8 bytes: lengths count bytes,
// case rules touch ASCII only, patterns of ASCII separators never split a
// character, and URLs keep non-ASCII hosts and paths whole.
#include "support/Utf8Text.h"

#include "di/DIURL.h"
#include "di/DIVariableVector.h"
#include "di/RWCRegexp.h"
#include "di/RWCString.h"
#include "di/RWCSubString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8StringTest, LengthsAndPositionsCountBytes) {
    const RWCString s("Grüß 日本");
    EXPECT_EQ(13u, s.length()); // G r ü(2) ß(2) blank 日(3) 本(3)
    EXPECT_EQ(7u, s.index("日"));
    EXPECT_EQ(10u, s.index("本"));
    EXPECT_TRUE(s.contains("ß 日"));
    EXPECT_EQ(RWCString("日本"), RWCString(s(7, 6)));
}

TEST(Utf8StringTest, CaseRulesLeaveNonAsciiBytesAlone) {
    RWCString s("Grüß Ωλ Жж 日");
    s.toUpper();
    EXPECT_EQ(std::string("GRüß Ωλ Жж 日"), s.data());
    s.toLower();
    EXPECT_EQ(std::string("grüß Ωλ Жж 日"), s.data());
    // ignoring case matches ASCII letters only, and never across a character
    EXPECT_EQ(0, RWCString("STRAßE").compareTo("straße", RWCString::ignoreCase));
    EXPECT_NE(0, RWCString("Ü").compareTo("ü", RWCString::ignoreCase));
    EXPECT_EQ(2u, RWCString("ZUß").index("ß", 0, RWCString::ignoreCase));
}

TEST(Utf8StringTest, NonAsciiBytesSortAfterAscii) {
    // bytes compare as unsigned, so UTF-8 text sorts by code point
    EXPECT_LT(RWCString("z").compareTo("ü"), 0);
    EXPECT_LT(RWCString("ü").compareTo("日"), 0);
    EXPECT_LT(RWCString("日").compareTo("\xF0\x9F\x98\x80"), 0);
}

struct MatchCase {
    const char* name;
    const char* pattern;
    const char* text;
    const char* match; // what the leftmost match covers (null: no match)
};

// A class of ASCII bytes, negated or not, stops only at ASCII bytes, and the
// bytes of a multi-byte character are never ASCII: such patterns never split
// one. Literal non-ASCII text matches as the byte sequence it is.
const MatchCase kMatches[] = {
    {"negated class runs over whole characters", "[^/]+", "/日本/ü", "日本"},
    {"negated class from the start", "^[^/]*", "Grüß/x", "Grüß"},
    {"four-byte character inside a run", "[^ ]+", " a\xF0\x9F\x98\x80z b", "a\xF0\x9F\x98\x80z"},
    {"ASCII class skips non-ASCII", "[a-z]+", "日本abc語", "abc"},
    {"literal non-ASCII text", "日本", "xx日本語", "日本"},
    {"literal then repetition of an ASCII atom", "Ω-*λ", "Ω--λ", "Ω--λ"},
    {"anchored at the end", "語$", "日本語", "語"},
    {"no match", "[^a-zA-Z]+$", "日本x", nullptr},
};

TEST(Utf8PatternTest, AsciiClassesNeverSplitACharacter) {
    for (const MatchCase& c : kMatches) {
        const RWCRegexp re(c.pattern);
        ASSERT_EQ(RWCRegexp::OK, re.status()) << c.name;
        unsigned length = 0;
        const std::string text = c.text;
        const unsigned at = re.index(RWCString(c.text), &length);
        if (!c.match) {
            EXPECT_EQ(RW_NPOS, at) << c.name;
            continue;
        }
        ASSERT_NE(RW_NPOS, at) << c.name;
        EXPECT_EQ(std::string(c.match), text.substr(at, length)) << c.name;
    }
}

TEST(Utf8PatternTest, DotAndClassesWorkOnBytes) {
    // The pattern language is one of bytes: '.' is one byte, so three of
    // them make one CJK character, and a class of non-ASCII text is a class
    // of its bytes. Callers that need whole characters spell out the bytes.
    unsigned length = 0;
    EXPECT_EQ(0u, RWCRegexp("^...$").index(RWCString("日"), &length));
    EXPECT_EQ(3u, length);
    EXPECT_EQ(0u, RWCRegexp("^.").index(RWCString("日"), &length));
    EXPECT_EQ(1u, length); // the first byte of 日 only
    EXPECT_EQ(0u, RWCRegexp("[日]").index(RWCString("\xE6"), &length));
    EXPECT_EQ(1u, length);
    // repetition applies to the last byte of a literal character
    EXPECT_EQ(0u, RWCRegexp("日+").index(RWCString("日日"), &length));
    EXPECT_EQ(3u, length);
}

TEST(Utf8VariableTest, NonAsciiValuesAndTextSubstituteWhole) {
    DIVariableVector vars;
    vars.Append("user", "Jürgen 日本");
    vars.Append("city", "Москва");
    EXPECT_EQ(std::string("Grüße, Jürgen 日本, aus Москва! ${日本} bleibt"),
              vars.Substitute("Grüße, ${user}, aus ${city}! ${日本} bleibt").data());
    // delimiters of non-ASCII text
    EXPECT_EQ(std::string("« Москва »"), vars.Substitute("« «city» »", "«", "»").data());
}

struct UrlCase {
    const char* name;
    const char* text;
    const char* protocol;
    const char* host;
    const char* port;
    const char* tail;
};

const UrlCase kUrls[] = {
    {"non-ASCII host and path", "http://bücher.example/straße/日本.html", "http", "bücher.example",
     "", "/straße/日本.html"},
    {"non-ASCII host with a port", "https://日本.jp:8080/Ωλ/", "https", "日本.jp", "8080", "/Ωλ/"},
    {"query in Cyrillic", "ftp://host/жж?q=ё", "ftp", "host", "", "/жж?q=ё"},
    {"relative, non-ASCII only", "/Überprüfung ☃/a.txt", "", "", "", "/Überprüfung ☃/a.txt"},
};

TEST(Utf8UrlTest, HostAndTailKeepNonAsciiTextWhole) {
    for (const UrlCase& c : kUrls) {
        const DIURL url{RWCString(c.text)};
        EXPECT_EQ(std::string(c.protocol), url.Protocol()) << c.name;
        EXPECT_EQ(std::string(c.host), url.Host()) << c.name;
        EXPECT_EQ(std::string(c.port), url.Port()) << c.name;
        EXPECT_EQ(std::string(c.tail), url.Tail()) << c.name;
    }
}

TEST(Utf8UrlTest, SettersAndBaseKeepNonAsciiTextWhole) {
    DIURL url{RWCString("http://example/")};
    url.Host(RWCString("bücher.example"));
    url.Tail(RWCString("日本/語"));
    EXPECT_EQ(std::string("http://bücher.example/日本/語/"), url.URL().data());
    DIURL relative{RWCString("/Ωλ/ж.txt")};
    relative.AddBase(url);
    EXPECT_EQ(std::string("http://bücher.example/Ωλ/ж.txt"), relative.URL().data());
}

} // namespace
