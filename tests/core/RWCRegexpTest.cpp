#include "di/RWCRegexp.h"

#include <gtest/gtest.h>

#include <cstdint>
// GCC's -Wmaybe-uninitialized misfires inside <regex> when it optimizes with
// sanitizers on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

RWCString bytes(const std::string& s) {
    return RWCString(s.data(), static_cast<unsigned>(s.size()));
}

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

struct Case {
    std::string pattern;
    std::string text;
    unsigned start;
    unsigned pos; // RW_NPOS: no match
    unsigned len;
    const char* why;
};

const Case kCases[] = {
    // Literals
    {"abc", "xxabcxx", 0, 2, 3, "found inside the text"},
    {"abc", "xxabcxx", 3, RW_NPOS, 0, "start is past the only occurrence"},
    {"abc", "ababc", 0, 2, 3, "a failed partial match restarts one byte on"},
    {"abc", "ab", 0, RW_NPOS, 0, "text ends inside the pattern"},
    {"b", "abab", 2, 3, 1, "the search begins at start"},
    // Any byte
    {"a.c", "a\nc", 0, 0, 3, "dot matches a newline"},
    {"a.c", "a\0c"s, 0, 0, 3, "dot matches NUL"},
    {".", "", 0, RW_NPOS, 0, "dot needs a byte"},
    {".+", "a\0b"s, 0, 0, 3, "NULs do not end the text"},
    {"a\0b"s, "xa\0b"s, 0, 1, 3, "a NUL in the pattern is a literal"},
    // Classes
    {"[a-c]+", "xxbcaz", 0, 2, 3, "range"},
    {"[^a-c]+", "abxyc", 0, 2, 2, "negated range"},
    {"[]a]+", "x]a]y", 0, 1, 3, "] first is a member"},
    {"[^]a]+", "]]xy]", 0, 2, 2, "] first after ^ is a member"},
    {"[a-]+", "x-a-b", 0, 1, 3, "- last is a member"},
    {"[-a]+", "b-a", 0, 1, 2, "- first is a member"},
    {"[a-c-e]+", "d-ae", 0, 1, 3, "- after a range is a member"},
    {"[\\-a]+", "b-a", 0, 1, 2, "escaped - is a member"},
    {"[a\\]b]+", "x]ab", 0, 1, 3, "escaped ] does not close the class"},
    {"[x^]+", "a^x", 0, 1, 2, "^ not first is a member"},
    {"[\\^x]+", "a^x", 0, 1, 2, "escaped ^ is a member"},
    {"[.*+?$]+", "a.*+?$", 0, 1, 5, "metacharacters are members"},
    {"[\\\\]", "a\\b", 0, 1, 1, "escaped backslash is a member"},
    {"[\0-\x02]"s, "a\x01"s, 0, 1, 1, "range starting at NUL"},
    {"[\x80-\xff]+", "a\xe9\xff", 0, 1, 2, "bytes above 0x7f"},
    {"[^a]", "a\xff", 0, 1, 1, "negation includes high bytes"},
    // Repeats are greedy; the leftmost start wins over a longer later match
    {"a*", "aaab", 0, 0, 3, "star takes the whole run"},
    {"a*", "baaa", 0, 0, 0, "star matches empty at the start position"},
    {"ba*", "xbaaa", 0, 1, 4, "star after a literal"},
    {"a+", "bbaab", 0, 2, 2, "plus needs one"},
    {"a+", "bbb", 0, RW_NPOS, 0, "plus never matches empty"},
    {"ab?", "abb", 0, 0, 2, "question takes one when it can"},
    {"ab?c", "ac", 0, 0, 2, "question may take none"},
    {"a*ab", "aaab", 0, 0, 4, "star gives back what the rest needs"},
    {".*b", "abab", 0, 0, 4, "dot-star runs to the last b"},
    {"a.*c", "abcbc", 0, 0, 5, "greedy to the last c"},
    {"a?a?aa", "aaa", 0, 0, 3, "optional steps take what is left"},
    {"ab*", "a abbb", 0, 0, 1, "leftmost beats longer"},
    {"[ab]*c", "bxabc", 0, 2, 3, "first start fails, later one matches"},
    {"x*y", "xxxz xy", 0, 5, 2, "failed run then match"},
    // Anchors
    {"^ab", "abab", 0, 0, 2, "^ anchors at 0"},
    {"^ab", "abab", 2, RW_NPOS, 0, "^ never matches after start 0"},
    {"^ab", "xab", 0, RW_NPOS, 0, "^ does not search"},
    {"ab$", "abab", 0, 2, 2, "$ anchors at the end"},
    {"ab$", "abax", 0, RW_NPOS, 0, "$ needs the end"},
    {"a*$", "baa", 0, 1, 2, "leftmost start that reaches the end"},
    {"x*$", "ab", 2, 2, 0, "empty match at the end with start there"},
    {"$", "abc", 0, 3, 0, "$ alone matches at the end"},
    {"^", "abc", 0, 0, 0, "^ alone matches at 0"},
    {"^", "abc", 1, RW_NPOS, 0, "^ alone, start past 0"},
    {"^$", "", 0, 0, 0, "^$ matches the empty text"},
    {"^$", "a", 0, RW_NPOS, 0, "^$ only the empty text"},
    {"^a*$", "aaa", 0, 0, 3, "whole text"},
    {"^a*$", "aab", 0, RW_NPOS, 0, "whole text must match"},
    {"a$b", "xa$b", 0, 1, 3, "$ in the middle is ordinary"},
    {"a^b", "a^b", 0, 0, 3, "^ in the middle is ordinary"},
    {"$$", "a$", 0, 1, 1, "first $ ordinary, last anchors"},
    {"^^", "^^", 0, 0, 1, "second ^ ordinary"},
    {"$*", "$$a", 0, 0, 2, "$ that is not last can repeat"},
    {"\\$", "a$", 0, 1, 1, "escaped trailing $ is a literal"},
    {"\\^a", "x^a", 0, 1, 2, "escaped leading ^ is a literal"},
    // Escapes
    {"a\\*", "aa*", 0, 1, 2, "escaped star"},
    {"\\.", "a.b", 0, 1, 1, "escaped dot"},
    {"\\\\", "a\\b", 0, 1, 1, "escaped backslash"},
    {"\\a\\b", "xab", 0, 1, 2, "escaped ordinary letters"},
    {"\\**", "**a", 0, 0, 2, "escaped star repeated"},
    // Patterns the library itself uses
    {"^[A-Za-z]+://", "https://host/x", 0, 0, 8, "URL scheme"},
    {"^[A-Za-z]+://", "1http://x", 0, RW_NPOS, 0, "scheme must start with a letter"},
    {"^[A-Za-z]+://", "http:/x", 0, RW_NPOS, 0, "scheme needs both slashes"},
    {"^[^:/]+", "host:80/x", 0, 0, 4, "host part"},
    {"^[^:/]+", "/path", 0, RW_NPOS, 0, "no host part"},
    {"^[0-9]+", "8080/x", 0, 0, 4, "port digits"},
    {"^[0-9]+", "x80", 0, RW_NPOS, 0, "port must lead"},
    {"[^/.]+\\.[^/.]+$", "www.example.com/dir/file.txt", 0, 20, 8, "last path component"},
    {"[^/.]+\\.[^/.]+$", "a/b.c.d", 0, 4, 3, "only one dot in the component"},
    {"[^/.]+\\.[^/.]+$", "dir/file", 0, RW_NPOS, 0, "no extension"},
    {"\\${[a-zA-Z_][a-zA-Z0-9_]*}", "cost ${x} and ${HOME_1}", 0, 5, 4, "first variable"},
    {"\\${[a-zA-Z_][a-zA-Z0-9_]*}", "cost ${x} and ${HOME_1}", 6, 14, 9, "next variable"},
    {"\\${[a-zA-Z_][a-zA-Z0-9_]*}", "$ {x} ${9x} ${} $${ok}", 0, 17, 5, "malformed ones skipped"},
    {"[ \t]", "ab\tc d", 0, 2, 1, "blank"},
    {"[ \t]", "abc", 0, RW_NPOS, 0, "no blank"},
    // Empty pattern, empty text, start at or past the end
    {"", "abc", 0, 0, 0, "empty pattern at start"},
    {"", "abc", 3, 3, 0, "empty pattern at the end"},
    {"", "", 0, 0, 0, "empty pattern, empty text"},
    {"", "", 1, RW_NPOS, 0, "start past the end"},
    {"a*", "abc", 4, RW_NPOS, 0, "start past the end"},
    {"a*", "abc", 3, 3, 0, "empty match at the end"},
    {"b", "abc", 3, RW_NPOS, 0, "nothing left to match"},
    // Chains too long for the one-word engine (a+ is two steps)
    {std::string(70, 'a'), "b" + std::string(75, 'a'), 0, 1, 70, "long literal"},
    {std::string(62, 'a') + "+bc?$", "x" + std::string(70, 'a') + "bc", 0, 1, 72,
     "long chain with repeats and $"},
    {"^" + std::string(64, '.') + "x*", std::string(64, 'y') + "xxz", 0, 0, 66,
     "long chain with ^"},
    {repeat("b?", 64) + "a*", "cc", 0, 0, 0, "long empty-matching chain"},
    {repeat("abcdefgh", 2048), "x" + repeat("abcdefgh", 2049), 0, 1, 16384,
     "a literal of 16 KiB compiles and is found"},
    {repeat("[ab]", 70), "c" + std::string(75, 'a'), 0, 1, 70,
     "long chain of steps that match once"},
    {repeat("[ab]", 70), "cabab" + std::string(66, 'a') + "c", 1, 1, 70,
     "long chain of single steps, the text ending with it"},
    {repeat("[ab]", 70), "ab" + std::string(67, 'a') + "c", 0, RW_NPOS, 0,
     "long chain of single steps, one byte short"},
    {repeat("[ab]", 64) + "c", repeat("ab", 300) + "c", 0, 536, 65,
     "failed checks hand over to the simulation, which finds the match"},
    {repeat("[ab]", 64) + "c", repeat("ab", 300) + "d", 0, RW_NPOS, 0,
     "failed checks hand over to the simulation, which finds none"},
    // Scans sixteen places at a time: the places left after whole blocks,
    // and texts shorter than a block
    {"[0-9]", "abcdefghijklmnopq7", 0, 17, 1, "a class in the last place, past one block"},
    {"[0-9]", std::string(33, 'a') + "5", 0, 33, 1, "the one place left after two blocks"},
    {"[0-9]", "12" + std::string(18, 'a'), 2, RW_NPOS, 0, "places before start in the last block"},
    {"[0-9]", "abc4", 0, 3, 1, "a class in a text shorter than a block"},
    {"[Ee][Rr][Rr][Oo][Rr]", "xxxxxxxxxxxxErRoR", 0, 12, 5, "a fixed pair, the last place"},
    {"[Ee][Rr][Rr][Oo][Rr]", "xerrorxxxxxxxxxxxxxx", 2, RW_NPOS, 0,
     "a fixed pair before start in the last block"},
    {"[Ee][Rr][Rr][Oo][Rr]", "ERRO", 0, RW_NPOS, 0, "a text shorter than the fixed pair reach"},
    {"eb*b", "eaeaeaeaeaeaeaeaeaeaeb", 0, 20, 2, "a byte pair in the place left over"},
    {"eb*b", "ebbbeaeaea", 1, RW_NPOS, 0, "a byte pair before start in a short text"},
    {"quartz", "aaaaaaaaaaaaaaaaaquartz", 0, 17, 6,
     "a literal in the block ending at its last place"},
    // A set every match holds, looked for with the step beside it first
    {"[a-z]+ [0-9]", "ab1 cd2 e f3", 0, RW_NPOS, 0, "digits, never after a blank"},
    {"[a-z]+ [0-9]", "ab1 cd 2", 0, 4, 4, "a digit after a blank"},
    {"[a-z]+ [0-9]", "ab 1 cd", 2, RW_NPOS, 0, "the pair at start, the word before it"},
    {"[0-9][a-z]+x", "1 a2 bx 3cx", 0, 8, 3, "the step after the set"},
    {"[a-z]+ing", "among longer ng ing", 0, RW_NPOS, 0, "two steps side by side, found apart"},
    {"[a-z]+ing", "a song, a sting", 0, 10, 5, "two steps side by side, then the match"},
    {"[a-z]+ing", "ng", 1, RW_NPOS, 0, "two steps side by side, start past them"},
    // Patterns whose automata are too big to tabulate
    {"[ab]*a" + repeat("[ab]", 14), "ccabababababbabababbbc", 0, 2, 19, "searching"},
    {"^[ab]*a" + repeat("[ab]", 14), "abababababbabababbbc", 0, 0, 19, "anchored"},
    {repeat("[ab]", 14) + "a[ab]*$", "cbbbababababbabababab", 0, 1, 20, "anchored at the end"},
};

TEST(RWCRegexp, MatchesTable) {
    for (const Case& c : kCases) {
        const RWCRegexp re(bytes(c.pattern));
        ASSERT_EQ(re.status(), RWCRegexp::OK) << c.why;
        unsigned len = 12345;
        const unsigned pos = re.index(bytes(c.text), &len, c.start);
        EXPECT_EQ(pos, c.pos) << c.why << ": /" << c.pattern << "/ in \"" << c.text << "\"";
        EXPECT_EQ(len, c.len) << c.why << ": /" << c.pattern << "/ in \"" << c.text << "\"";
    }
}

TEST(RWCRegexp, BadPatternsMatchNothing) {
    const struct {
        std::string pattern;
        RWCRegexp::statVal status;
        const char* why;
    } cases[] = {
        {"[abc", RWCRegexp::ILLEGAL, "unclosed class"},
        {"[]", RWCRegexp::ILLEGAL, "] first is a member, so still unclosed"},
        {"[^]", RWCRegexp::ILLEGAL, "] first after ^ is a member"},
        {"[a\\]", RWCRegexp::ILLEGAL, "escaped ] does not close"},
        {"[a-", RWCRegexp::ILLEGAL, "unclosed after a -"},
        {"[a-\\", RWCRegexp::ILLEGAL, "dangling backslash in a range"},
        {"[z-a]", RWCRegexp::ILLEGAL, "reversed range"},
        {"abc\\", RWCRegexp::ILLEGAL, "dangling backslash"},
        {"\\", RWCRegexp::ILLEGAL, "only a backslash"},
        {"*a", RWCRegexp::ILLEGAL, "star with nothing before it"},
        {"+", RWCRegexp::ILLEGAL, "plus alone"},
        {"?", RWCRegexp::ILLEGAL, "question alone"},
        {"^*", RWCRegexp::ILLEGAL, "repeat of the anchor"},
        {"^+a", RWCRegexp::ILLEGAL, "repeat of the anchor"},
        {"a**", RWCRegexp::ILLEGAL, "repeat of a repeat"},
        {"a+?", RWCRegexp::ILLEGAL, "no lazy repeats"},
        {"a?*", RWCRegexp::ILLEGAL, "repeat of a repeat"},
        {std::string(100000, 'a'), RWCRegexp::TOOLONG, "too long to compile"},
        {std::string(50000, 'a') + "[", RWCRegexp::TOOLONG, "too long before it is malformed"},
    };
    const RWCString text("aaa*?+[]\\abc");
    for (const auto& c : cases) {
        const RWCRegexp re(bytes(c.pattern));
        EXPECT_EQ(re.status(), c.status) << c.why;
        unsigned len = 7;
        EXPECT_EQ(re.index(text, &len, 0), RW_NPOS) << c.why;
        EXPECT_EQ(len, 0u) << c.why;
        EXPECT_EQ(re.index(text), RW_NPOS) << c.why;
    }
    // A long pattern is fine while it compiles small: one class is one step.
    const RWCRegexp bigClass(("[" + std::string(100000, 'q') + "b]").c_str());
    EXPECT_EQ(bigClass.status(), RWCRegexp::OK);
    EXPECT_EQ(bigClass.index(RWCString("aab")), 2u);
}

TEST(RWCRegexp, PatternTextAndConstruction) {
    const RWCRegexp fromBytes(RWCString("a\0b", 3));
    EXPECT_EQ(fromBytes.pattern().length(), 3u);
    EXPECT_EQ(fromBytes.index(RWCString("xa\0b", 4)), 1u);

    const RWCRegexp fromText("a\0b"); // NUL-terminated: the pattern is "a"
    EXPECT_EQ(fromText.pattern(), "a");
    EXPECT_EQ(fromText.index(RWCString("xab")), 1u);

    const RWCRegexp null(static_cast<const char*>(nullptr));
    EXPECT_EQ(null.status(), RWCRegexp::OK);
    EXPECT_TRUE(null.pattern().isNull());
    unsigned len = 9;
    EXPECT_EQ(null.index(RWCString("abc"), &len, 1), 1u);
    EXPECT_EQ(len, 0u);

    const RWCRegexp bad("[x");
    EXPECT_EQ(bad.pattern(), "[x"); // kept as given even when it does not compile

    // The raw overload reads only n bytes, and no bytes at all when n is 0.
    const RWCRegexp tail("b+$");
    EXPECT_EQ(tail.index("abbc", 3, &len, 0), 1u);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(RWCRegexp("x*").index(nullptr, 0, &len, 0), 0u);
}

TEST(RWCRegexp, CopyMoveAndReassign) {
    RWCRegexp a("b+");
    const RWCRegexp copy(a);
    EXPECT_EQ(copy.pattern(), "b+");
    EXPECT_EQ(copy.index(RWCString("abbc")), 1u);

    a = "c"; // recompiles; the copy keeps its own program
    EXPECT_EQ(a.pattern(), "c");
    EXPECT_EQ(a.index(RWCString("abbc")), 3u);
    EXPECT_EQ(copy.index(RWCString("abbc")), 1u);

    a = "[";
    EXPECT_EQ(a.status(), RWCRegexp::ILLEGAL);
    a = copy; // copy-assign over a bad pattern
    EXPECT_EQ(a.status(), RWCRegexp::OK);
    unsigned len = 0;
    EXPECT_EQ(a.index(RWCString("abbc"), &len, 0), 1u);
    EXPECT_EQ(len, 2u);

    RWCRegexp moved(std::move(a));
    EXPECT_EQ(moved.pattern(), "b+");
    EXPECT_EQ(moved.index(RWCString("abbc")), 1u);

    RWCRegexp target("zzz");
    target = std::move(moved);
    EXPECT_EQ(target.pattern(), "b+");
    EXPECT_EQ(target.index(RWCString("abbc")), 1u);

    RWCRegexp& self = target;
    target = self;
    EXPECT_EQ(target.index(RWCString("abbc")), 1u);
}

// Hostile patterns finish in linear time with the right answer.
TEST(RWCRegexp, PathologicalInputsFinish) {
    const std::string as(100000, 'a');
    const RWCRegexp stars("a*a*a*a*a*a*a*a*a*b");
    EXPECT_EQ(stars.index(bytes(as)), RW_NPOS);
    unsigned len = 0;
    EXPECT_EQ(stars.index(bytes(as + "b"), &len, 0), 0u);
    EXPECT_EQ(len, 100001u);

    // 70 optional steps and 70 required ones: too long for the one-word
    // engine, and exponential for a backtracking matcher.
    const std::string longer = repeat("a?", 70) + std::string(70, 'a');
    const RWCRegexp optional((longer + "b").c_str());
    EXPECT_EQ(optional.index(bytes(as)), RW_NPOS);
    const RWCRegexp optionalEnd((longer + "$").c_str());
    EXPECT_EQ(optionalEnd.index(bytes(as), &len, 0), 100000u - 140u);
    EXPECT_EQ(len, 140u);

    const RWCRegexp anyRun("[^x]*y");
    EXPECT_EQ(anyRun.index(bytes(as)), RW_NPOS);
}

// "a" then k of [ab] then "c": unanchored, the search must remember where
// each of the last k + 1 bytes was an "a", 2^(k+1) states. k = 5 fits the
// automaton tabulated at compile time and k = 12 the one built during the
// search. k = 13 and k = 20 fill that cache: it is emptied and the search goes
// on (k = 13 finds a match planted soon after), and when it fills again too
// soon the search hands over to the state-set simulation. Texts of 64 KiB of
// a and b with a "c" every 97 bytes, each with a "b" k + 1 bytes before it
// (no match) except where a match is planted; std::regex gives the answer.
TEST(RWCRegexp, SearchAutomatonTooBigForItsCacheStillFindsTheMatch) {
    struct Case {
        const char* name;
        unsigned k;
        unsigned matchAt; // where the planted match begins; RW_NPOS: none
        unsigned start;
    };
    const Case cases[] = {
        {"tabulated, match near the end", 5, 60000, 0},
        {"built while searching, match near the end", 12, 60000, 0},
        {"built while searching, no match", 12, RW_NPOS, 0},
        {"built while searching, start past a match", 12, 3000, 3001},
        {"cache emptied once, match after that", 13, 15000, 0},
        {"cache emptied, then simulation, match near the end", 13, 60000, 0},
        {"cache emptied, then simulation, no match", 13, RW_NPOS, 0},
        {"cache filled fast, simulation, match near the end", 20, 60000, 0},
        {"cache filled fast, simulation, no match", 20, RW_NPOS, 5},
    };
    for (const Case& c : cases) {
        std::string pattern = "a";
        for (unsigned i = 0; i < c.k; ++i)
            pattern += "[ab]";
        pattern += "c";
        std::uint32_t x = 2463534242u + c.k;
        std::string text(65536, 'a');
        for (char& ch : text) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            ch = (x >> 7) & 1 ? 'a' : 'b';
        }
        for (unsigned at = 97; at < text.size(); at += 97) {
            text[at] = 'c';
            text[at - c.k - 1] = 'b';
        }
        if (c.matchAt != RW_NPOS) {
            text[c.matchAt] = 'a';
            for (unsigned i = 1; i <= c.k; ++i)
                if (text[c.matchAt + i] == 'c')
                    text[c.matchAt + i] = 'b';
            text[c.matchAt + c.k + 1] = 'c';
        }
        unsigned want = RW_NPOS, wantLen = 0;
        std::smatch m;
        if (std::regex_search(text.cbegin() + c.start, text.cend(), m, std::regex(pattern))) {
            want = c.start + static_cast<unsigned>(m.position(0));
            wantLen = static_cast<unsigned>(m.length(0));
        }
        if (c.matchAt != RW_NPOS && c.start <= c.matchAt) {
            ASSERT_EQ(want, c.matchAt) << c.name << ": the planted match";
        }
        unsigned len = 0;
        EXPECT_EQ(RWCRegexp(pattern.c_str()).index(bytes(text), &len, c.start), want) << c.name;
        EXPECT_EQ(len, wantLen) << c.name;
    }
}

TEST(RWCRegexp, ConcurrentIndexOnSharedPatterns) {
    static const RWCRegexp scheme("^[A-Za-z]+://");
    static const RWCRegexp host("^[^:/]+");
    static const RWCRegexp var("\\${[a-zA-Z_][a-zA-Z0-9_]*}");
    static const RWCRegexp ext("[^/.]+\\.[^/.]+$");
    const RWCString url("http://example.com/${DIR}/file.txt");
    const RWCString hostPart("example.com:80/x");
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                unsigned a = 0, b = 0, c = 0, d = 0;
                const bool ok = scheme.index(url, &a, 0) == 0 && a == 7 &&
                                host.index(hostPart, &b, 0) == 0 && b == 11 &&
                                var.index(url, &c, 0) == 19 && c == 6 &&
                                ext.index(url, &d, 0) == 26 && d == 8;
                if (!ok)
                    ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Random patterns against std::regex (ECMAScript: leftmost, and at that
// position the first match a greedy backtracking matcher finds).
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    unsigned below(unsigned n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % n;
    }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint32_t state_;
};

// One pattern built twice: in this library's syntax and in ECMAScript's.
struct Translated {
    std::string ours;
    std::string ecma;
};

std::string ecmaChar(char c) {
    if (c == '\0')
        return "\\x00";
    if (std::string("\\^$.|?*+()[]{}/-").find(c) != std::string::npos)
        return std::string("\\") + c;
    return std::string(1, c);
}

void addClass(Random& r, Translated& out) {
    const char members[] = {'a', 'b', 'c', '-', ']', '^', '\\', '$', '\0'};
    const bool negate = r.chance(30);
    out.ours += negate ? "[^" : "[";
    out.ecma += negate ? "[^" : "[";
    const unsigned count = 1 + r.below(3);
    for (unsigned i = 0; i < count; ++i) {
        if (r.chance(25)) {
            const char* ranges[] = {"a-b", "b-c", "a-c"};
            const char* range = ranges[r.below(3)];
            out.ours += range;
            out.ecma += range;
            continue;
        }
        const char c = members[r.below(sizeof members)];
        const bool special = c == '-' || c == ']' || c == '^' || c == '\\';
        if (c == ']' && i == 0 && r.chance(50))
            out.ours += c; // ] first is a member
        else if (special || r.chance(10))
            out.ours += std::string("\\") + c;
        else
            out.ours += c;
        out.ecma += ecmaChar(c);
    }
    out.ours += "]";
    out.ecma += "]";
}

// Steps that never match the texts' alphabet: they lengthen the chain
// without changing what matches.
void addFiller(Random& r, Translated& out) {
    const char* ours[] = {"z?", "[xyz]*", "z*"};
    const std::string f = ours[r.below(3)];
    out.ours += f;
    out.ecma += f;
}

Translated randomPattern(Random& r, unsigned fillers) {
    Translated out;
    const bool begin = r.chance(20);
    const bool end = r.chance(20);
    if (begin) {
        out.ours += "^";
        out.ecma += "^";
    }
    const unsigned atoms = r.below(6);
    const char literals[] = {'a', 'b', 'c', 'a', 'b', '-', '$', '^', '.', '*', '\0', '\\', '['};
    for (unsigned i = 0; i < atoms; ++i) {
        for (unsigned f = 0; f < fillers / (atoms + 1); ++f)
            addFiller(r, out);
        const unsigned kind = r.below(10);
        const unsigned quant = r.below(8); // 0..3: none, then * + ?
        if (kind < 2) {
            out.ours += ".";
            out.ecma += ".";
        } else if (kind < 4) {
            addClass(r, out);
        } else {
            const char c = literals[r.below(sizeof literals)];
            const bool mustEscape = c == '.' || c == '*' || c == '\\' || c == '[' ||
                                    (c == '^' && i == 0 && !begin) ||
                                    (c == '$' && i + 1 == atoms && quant < 4 && !end);
            out.ours += (mustEscape || r.chance(10)) ? std::string("\\") + c : std::string(1, c);
            out.ecma += ecmaChar(c);
        }
        if (quant >= 4) {
            const char q = "*+?*"[quant - 4];
            out.ours += q;
            out.ecma += q;
        }
    }
    for (unsigned f = 0; f < fillers / (atoms + 1) + fillers % (atoms + 1); ++f)
        addFiller(r, out);
    if (end) {
        out.ours += "$";
        out.ecma += "$";
    }
    return out;
}

void compareWithStdRegex(std::uint32_t seed, int patterns, unsigned fillers,
                         unsigned maxText = 10) {
    Random r(seed);
    const char alphabet[] = {'a', 'a', 'b', 'b', 'c', '-', '$', '\0'};
    for (int i = 0; i < patterns; ++i) {
        const Translated p = randomPattern(r, fillers);
        const RWCRegexp re(bytes(p.ours));
        ASSERT_EQ(re.status(), RWCRegexp::OK) << p.ours;
        const std::regex expected(p.ecma, std::regex::ECMAScript);
        for (int j = 0; j < 6; ++j) {
            std::string text;
            const unsigned n = r.below(maxText + 1);
            for (unsigned k = 0; k < n; ++k)
                text += alphabet[r.below(sizeof alphabet)];
            const unsigned start = j < 3 ? 0 : r.below(n + 2);
            unsigned wantPos = RW_NPOS, wantLen = 0;
            if (start <= n) {
                std::smatch m;
                const auto flags = start > 0 ? std::regex_constants::match_not_bol
                                             : std::regex_constants::match_default;
                if (std::regex_search(text.cbegin() + start, text.cend(), m, expected, flags)) {
                    wantPos = start + static_cast<unsigned>(m.position(0));
                    wantLen = static_cast<unsigned>(m.length(0));
                }
            }
            unsigned len = 0;
            const unsigned pos = re.index(bytes(text), &len, start);
            ASSERT_EQ(pos, wantPos) << "/" << p.ours << "/ vs /" << p.ecma << "/ start " << start;
            ASSERT_EQ(len, wantLen) << "/" << p.ours << "/ vs /" << p.ecma << "/ start " << start;
        }
    }
}

TEST(RWCRegexp, AgreesWithStdRegexOnRandomPatterns) {
    compareWithStdRegex(12345, 3000, 0);
}

TEST(RWCRegexp, AgreesWithStdRegexOnLongRandomPatterns) {
    compareWithStdRegex(777, 300, 66);
}

// Texts long enough for the scans that look at many positions at once.
TEST(RWCRegexp, AgreesWithStdRegexOnLongTexts) {
    compareWithStdRegex(2026, 1500, 0, 100);
}

// A pattern of plain bytes is found where std::string::find finds it, on
// texts of two letters where partial and overlapping occurrences abound.
TEST(RWCRegexp, PlainPatternsAreFoundWhereFindFindsThem) {
    Random r(99);
    for (int i = 0; i < 3000; ++i) {
        std::string pattern(1 + r.below(5), 'a'), text(r.below(101), 'a');
        for (char& c : pattern)
            c = "ab"[r.below(2)];
        for (char& c : text)
            c = "ab"[r.below(2)];
        const unsigned start = r.below(static_cast<unsigned>(text.size()) + 2);
        const std::string::size_type want =
            start > text.size() ? std::string::npos : text.find(pattern, start);
        unsigned len = 0;
        const unsigned pos = RWCRegexp(pattern.c_str()).index(bytes(text), &len, start);
        ASSERT_EQ(want == std::string::npos ? RW_NPOS : static_cast<unsigned>(want), pos)
            << pattern << " in " << text << " from " << start;
        ASSERT_EQ(want == std::string::npos ? 0u : pattern.size(), len)
            << pattern << " in " << text;
    }
}

// What std::regex finds for pattern (the same text in both syntaxes) in
// text from start, as position and length; RW_NPOS and 0 for no match.
std::pair<unsigned, unsigned> stdRegexFinds(const std::regex& re, const std::string& text,
                                            unsigned start) {
    std::smatch m;
    const auto flags =
        start > 0 ? std::regex_constants::match_not_bol : std::regex_constants::match_default;
    if (!std::regex_search(text.cbegin() + start, text.cend(), m, re, flags))
        return {RW_NPOS, 0};
    return {start + static_cast<unsigned>(m.position(0)), static_cast<unsigned>(m.length(0))};
}

// Texts drawn from alphabet, some with a planted occurrence of plant, each
// searched from a few starts: the engine finds what std::regex finds.
void expectLikeStdRegexOn(const std::string& pattern, const std::string& alphabet,
                          const std::string& plant, unsigned maxText, std::uint32_t seed,
                          const char* name) {
    Random r(seed);
    const RWCRegexp re(bytes(pattern));
    ASSERT_EQ(re.status(), RWCRegexp::OK) << name;
    const std::regex expected(pattern, std::regex::ECMAScript);
    for (int i = 0; i < 200; ++i) {
        std::string text(r.below(maxText + 1), ' ');
        for (char& c : text)
            c = alphabet[r.below(static_cast<unsigned>(alphabet.size()))];
        if (!plant.empty() && text.size() > plant.size() && r.chance(50))
            text.replace(r.below(static_cast<unsigned>(text.size() - plant.size())), plant.size(),
                         plant);
        const unsigned start = i % 3 == 0 ? 0 : r.below(static_cast<unsigned>(text.size()) + 1);
        const auto want = stdRegexFinds(expected, text, start);
        unsigned len = 0;
        ASSERT_EQ(re.index(bytes(text), &len, start), want.first)
            << name << ": " << text << " from " << start;
        ASSERT_EQ(len, want.second) << name << ": " << text << " from " << start;
    }
}

// Letters spelled in both cases are skipped to case-folded; a leading .*
// with a literal is found from the end; a run of one byte is measured once;
// a pattern whose required set is absent from the text matches nothing.
// Texts are dense in near misses (partial words, the other case, runs one
// short), so each skip is tried at many places.
TEST(RWCRegexp, AgreesWithStdRegexOnTheShapesTheScansServe) {
    struct Shape {
        const char* name;
        std::string pattern, alphabet, plant;
        unsigned maxText;
    };
    const std::string phrase =
        "[Tt][Hh][Ee] [Ee][Rr][Rr][Oo][Rr] [Ii][Ss] [Oo][Nn] [Ll][Ii][Nn][Ee] "
        "[Ff][Oo][Uu][Rr] [Oo][Ff] [Tt][Hh][Ee] [Ff][Ii][Ll][Ee] "
        "[Nn][Aa][Mm][Ee][Dd] [Hh][Ee][Rr][Ee]";
    const Shape shapes[] = {
        {"both cases, a word", "[Ee][Rr][Rr][Oo][Rr]", "eErRoO x", "ErRoR", 120},
        {"both cases, after a byte", "x[Yy][Zz]", "xyYzZ", "", 60},
        {"both cases, a phrase of more than 63 steps", phrase, "theTHE ",
         "ThE ErRoR Is On LiNe "
         "FoUr oF ThE FiLe nAmEd HeRe",
         300},
        {"leading dot star, literal", ".*foo", "fo o", "foo", 120},
        {"leading dot star, one byte", ".*a", "ab", "", 60},
        {"leading dot star, a run", ".*aaa", "ab", "aaa", 80},
        {"leading dot star, overlapping", ".*abab", "ab", "abab", 80},
        {"a run of one byte", std::string(7, 'a'), "aaab", std::string(7, 'a'), 120},
        {"a run in a literal", "baaaaab", "ab", "baaaaab", 120},
        {"required set absent or late", "[a-z]+ [0-9]", "ab 1", "", 120},
        {"required set behind a repeat", "[a-c]*x[0-9][0-9]", "abcx9 ", "x42", 120},
        {"classes around a byte", "[0-9][0-9]-[0-9][0-9]", "19-0 ", "12-34", 120},
    };
    std::uint32_t seed = 7;
    for (const Shape& s : shapes)
        expectLikeStdRegexOn(s.pattern, s.alphabet, s.plant, s.maxText, ++seed, s.name);
}

// The searching automaton built during the search, on a shape callers
// write: an eleven-digit number not beginning with 0. Threads start at every
// non-zero digit, so the search keeps which of the last eleven digits began
// one: 2^11 sets of three byte classes, more than the automaton tabulated
// beforehand may hold. Texts of digit runs of every length around eleven,
// long enough (1 KiB and more) to build it, dense enough in digits that
// skipping to each first digit gives way to it.
TEST(RWCRegexp, SearchAutomatonBuiltWhileSearchingAgreesWithStdRegex) {
    const std::string pattern = "[1-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]";
    const RWCRegexp re(pattern.c_str());
    const std::regex expected(pattern);
    Random r(2027);
    for (int i = 0; i < 40; ++i) {
        std::string text;
        const unsigned size = 1024 + r.below(8192);
        while (text.size() < size) {
            const unsigned digits = r.below(i % 2 == 0 ? 11 : 13); // even i: no match at all
            for (unsigned k = 0; k < digits; ++k)
                text += static_cast<char>('0' + r.below(10));
            text += " -:x"[r.below(4)];
        }
        const unsigned start = i % 4 < 2 ? 0 : r.below(static_cast<unsigned>(text.size()));
        const auto want = stdRegexFinds(expected, text, start);
        unsigned len = 0;
        ASSERT_EQ(re.index(bytes(text), &len, start), want.first) << "text " << i;
        ASSERT_EQ(len, want.second) << "text " << i;
        const RWCRegexp copy(re); // a copy builds its own tables
        ASSERT_EQ(copy.index(bytes(text), &len, start), want.first) << "copy, text " << i;
    }
}

} // namespace
