// The compiled form of an RWCRegexp and the stages that build and run it:
// RegexParse.cpp reads the pattern into a chain of steps, RegexCompile.cpp
// tabulates automata for it, RegexScan.cpp skips to where a match can
// begin, RegexMatch.cpp searches a text, RegexLazy.cpp holds the automaton
// built during a search, and RWCRegexp.cpp is the public class.
//
// A pattern compiles to a chain of steps, each matching one byte of a set
// once, any number of times or at most once. Without groups or alternation,
// the threads a backtracking matcher has going from one start are always
// ordered by how far along the chain they are, so the thread that reaches
// the end last -- the longest match -- is the one it reports. The match is
// therefore the leftmost start with the longest end from there, and that is
// what state-set simulation computes, in linear time.
//
// Chains of up to 63 steps keep their state set in one 64-bit word and step
// it with a few bit operations; where the reachable sets are few they are
// also tabulated at compile time into DFAs over classes of bytes that no step
// tells apart (one load per byte), else the word is stepped directly. The
// engines, by pattern shape:
//   ^...      one run from 0 for the longest match;
//   ...$      one run backwards from the end for the leftmost start;
//   empty-    the match is at start: one run from there for its end;
//   matching
//   plain     a chain of single bytes: a scan for its two rarest bytes at
//             their offsets (memchr when one is rare indeed), and a compare;
//   rare      the bytes that can begin a match are rare: a skip to each such
//   start     place (memchr, a pair scan, sixteen bytes against a few ranges)
//             and a run from there, until the runs cost more than the bytes
//             skipped, when the general search takes the rest;
//   other     a searching DFA finds whether anything matches and a place r
//             where no earlier start is still alive (two bytes a step where
//             starts are common); a match from r is the answer, else a
//             simulation that keeps each start's states apart picks the
//             leftmost start after r and its end.
// Where the searching DFA is too big to tabulate, texts of 1 KiB or more get
// one built during the search with a bounded cache (RegexLazy.cpp), shorter
// ones the simulation. Longer chains use a sparse simulation that keeps each
// state's earliest start. Compiled data never changes after construction, so
// concurrent index() calls on one object are safe.
//
// Memory: the program is at most 64 KiB; each tabulated DFA at most 4096
// cells (16 KiB), the two-byte one as much; the DFA built during a search at
// most 32 Ki cells (128 KiB of transitions plus a set and a map entry per
// state, under 1 MiB in all), emptied when full and given up for the
// simulation when it refills too soon.
#pragma once

#include "di/RWCRegexp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace di::detail::regex {
// The compiled program (steps and their byte sets) may not exceed this.
constexpr std::size_t kMaxProgramBytes = 64 * 1024;
// The searching automaton read two bytes a step has at most this many cells
// (states x classes squared).
constexpr std::size_t kMaxPairCells = 4096;
// The searching automaton built while a search runs, for chains whose
// automaton is too big to tabulate beforehand, holds at most this many cells
// (128 KiB of transitions, with one 64-bit set and one map entry a state);
// when it fills it is emptied and the search goes on from its current state;
// when it fills again after fewer than 10 bytes read per state it holds, the
// search goes on in the state-set simulation instead. It is only used on texts of
// kMinLazyText bytes or more, where building it pays.
constexpr std::size_t kMaxLazyCells = static_cast<std::size_t>(1) << 15;
constexpr std::size_t kMinLazyText = 1024;
// Chains this long or shorter use the 64-bit engine (states 0..63).
constexpr std::size_t kMaxSmallSteps = 63;
// A tabulated automaton has at most this many cells (states x byte classes).
constexpr std::size_t kMaxDfaCells = 4096;

enum class Rep : std::uint8_t { One, Star, Quest };

struct ByteSet {
    std::uint64_t w[4] = {0, 0, 0, 0};

    void add(unsigned c) { w[c >> 6] |= std::uint64_t(1) << (c & 63); }
    void addRange(unsigned lo, unsigned hi) {
        for (unsigned c = lo; c <= hi; ++c)
            add(c);
    }
    void invert() {
        for (std::uint64_t& x : w)
            x = ~x;
    }
    void addAll(const ByteSet& o) {
        for (int i = 0; i < 4; ++i)
            w[i] |= o.w[i];
    }
    bool has(unsigned c) const { return ((w[c >> 6] >> (c & 63)) & 1) != 0; }
    unsigned count() const {
        unsigned k = 0;
        for (unsigned c = 0; c < 256; ++c)
            k += has(c);
        return k;
    }
    unsigned lowest() const {
        unsigned c = 0;
        while (c < 255 && !has(c))
            ++c;
        return c;
    }
};

// Step i of the chain: match a byte of sets[set] as rep says. State i means
// "the steps before i are done"; state m (the step count) is the match.
struct Step {
    std::uint16_t set;
    Rep rep;
};

// The state set of a chain of at most 63 steps, bit i for state i.
struct Chain64 {
    std::uint64_t byte[256] = {}; // bit i: the byte is in step i's set
    std::uint64_t star = 0;       // steps that loop on themselves
    std::uint64_t opt = 0;        // steps that may be skipped (Star, Quest)
    std::uint64_t init = 0;       // the states active before any byte
    std::uint64_t match = 0;      // the match state

    // Adds the states reachable by skipping optional steps. In a run of
    // optional states a..b, an active k enables k..b+1: adding k to the run's
    // mask carries from k up to b+1, and the xor with the mask keeps exactly
    // those bits (other active bits of the run are restored by the or).
    std::uint64_t closure(std::uint64_t s) const { return s | ((opt + (s & opt)) ^ opt); }

    std::uint64_t next(std::uint64_t s, unsigned char c) const {
        const std::uint64_t m = s & byte[c];
        return closure(((m & ~star) << 1) | (m & star));
    }

    void build(const std::vector<Step>& steps, const std::vector<ByteSet>& sets, bool reversed) {
        const std::size_t m = steps.size();
        for (std::size_t k = 0; k < m; ++k) {
            const Step& st = steps[reversed ? m - 1 - k : k];
            const std::uint64_t bit = std::uint64_t(1) << k;
            const ByteSet& set = sets[st.set];
            for (unsigned c = 0; c < 256; ++c) // branch-free, so it vectorizes
                byte[c] |= ((set.w[c >> 6] >> (c & 63)) & 1) << k;
            if (st.rep == Rep::Star)
                star |= bit;
            if (st.rep != Rep::One)
                opt |= bit;
        }
        match = std::uint64_t(1) << m;
        init = closure(1);
    }
};

// A tabulated Chain64. Row 0 is the empty set (dead for a single run, "no
// thread alive" for the searching table); rows 1..A accept. next[] holds the
// successor's row offset (row x classes), so the inner loop is one load and
// one compare against limit, below which a row is 0 or accepting.
struct Dfa {
    std::vector<std::uint32_t> next;
    std::uint32_t start = 0;
    std::uint32_t limit = 0;
    bool startAccepts = false;

    bool ok() const { return !next.empty(); }
};

// A byte set as at most four ranges lo..hi, so a scan can test sixteen bytes
// at once; count is 0 when the set needs more.
struct Ranges {
    unsigned char lo[4] = {}, hi[4] = {};
    unsigned count = 0;

    void of(const ByteSet& set) {
        count = 0;
        for (unsigned c = 0; c < 256;) {
            if (!set.has(c)) {
                ++c;
                continue;
            }
            unsigned e = c;
            while (e < 255 && set.has(e + 1))
                ++e;
            if (count == 4) {
                count = 0;
                return;
            }
            lo[count] = static_cast<unsigned char>(c);
            hi[count++] = static_cast<unsigned char>(e);
            c = e + 1;
        }
    }
};

// How common a byte is in text (higher: more common), from the letter
// frequencies of English prose: the scans look for the rarest bytes of what
// they need, so a false start is unlikely.
inline unsigned Commonness(unsigned char c) {
    static const char kLetters[] = "zqxjkvbpygfwmucldrhsnioate"; // rarest first
    if (c == ' ')
        return 255;
    if (c >= 'a' && c <= 'z') {
        unsigned k = 0;
        while (kLetters[k] != static_cast<char>(c))
            ++k;
        return 100 + 5 * k;
    }
    if (c >= 'A' && c <= 'Z')
        return 60;
    if (c == '.' || c == ',' || c == '\n')
        return 80;
    if (c >= '0' && c <= '9')
        return 40;
    return 20;
}

// Rare enough that memchr, which stops at each one, beats a scan for two.
inline bool Rare(unsigned char c) {
    return Commonness(c) < 120;
}

} // namespace di::detail::regex

struct RWCRegexp::Program {
    using ByteSet = di::detail::regex::ByteSet;
    using Step = di::detail::regex::Step;
    using Rep = di::detail::regex::Rep;
    using Chain64 = di::detail::regex::Chain64;
    using Dfa = di::detail::regex::Dfa;
    using Ranges = di::detail::regex::Ranges;

    RWCString pattern;
    statVal status = OK;
    bool anchorBegin = false; // leading ^
    bool anchorEnd = false;   // trailing $
    bool emptyMatch = false;  // every step is optional
    std::vector<ByteSet> sets;
    std::vector<Step> steps;

    // Bytes that can begin a match (all of them when it can be empty), and
    // that byte when there is exactly one, for memchr.
    bool firstTbl[256] = {};
    int firstByte = -1;
    // Whether those bytes are rare in text (no lower-case letter, no blank),
    // so that skipping to them beats running an automaton byte by byte; and
    // the same set as ranges for the skip.
    bool firstSparse = false;
    Ranges firstRanges;
    // With that one byte, the bytes that can come second in a match; used
    // when the first byte alone is no match (pairs is then set).
    bool secondTbl[256] = {};
    bool pairs = false;
    int secondByte = -1; // the one byte of secondTbl, if it holds only one
    // Where the chain begins with steps that match once, two of them that
    // are single bytes (the rarest): every match has fixedByte[k] at
    // fixedAt[k] from its start (fixedAt[0] < fixedAt[1]).
    bool fixedPair = false;
    unsigned fixedAt[2] = {0, 0};
    unsigned char fixedByte[2] = {0, 0};

    // The 64-bit engine, for chains of at most kMaxSmallSteps steps.
    bool small = false;
    Chain64 fwd, rev;
    unsigned char cls[256] = {};     // byte -> class of bytes no step tells apart
    unsigned char clsByte[256] = {}; // class -> a byte of it
    unsigned classes = 0;
    Dfa fwdDfa, revDfa, searchDfa;
    // searchDfa two bytes a step, same rows: pairNext[row * classes^2 +
    // cls[a] * classes + cls[b]] is the successor's offset in this table (1
    // where a match ends after a); empty when too big. clsHigh[c] is
    // cls[c] * classes.
    std::vector<std::uint32_t> pairNext;
    std::uint32_t pairLimit = 0;
    std::uint32_t clsHigh[256] = {};

    // The bytes a match must be when the pattern is nothing else (no
    // repetition, no class of more than one byte, no anchor); else empty.
    std::string plain;
    // Two places of plain (rareAt[0] < rareAt[1]) holding its rarest bytes,
    // which a scan looks for together before comparing the rest.
    unsigned rareAt[2] = {0, 0};

    explicit Program(RWCString text) : pattern(std::move(text)) { compile(); }

    void compile();
    void prepareSmall();
    void buildPairs();
    unsigned find(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;

private:
    unsigned skip(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned skipToPair(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned skipToFirst(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned skipToFixed(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned findPlain(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
    // Past the bytes from p on that keep a tabulated run in state s. Runs
    // of one state are common ([^:/]* over a host name) and this loop has
    // no dependency from one byte to the next, unlike the general one.
    unsigned stay(const std::uint32_t* next, std::uint32_t s, const unsigned char* t, unsigned p,
                  unsigned n) const {
        while (p < n && next[s + cls[t[p]]] == s)
            ++p;
        return p;
    }
    // The end of the longest match from p, or RW_NPOS; *stop, when given,
    // is where the run ended (the text read).
    unsigned longest(const unsigned char* t, unsigned n, unsigned p,
                     unsigned* stop = nullptr) const;
    unsigned leftmostToEnd(const unsigned char* t, unsigned n, unsigned start) const;
    unsigned matchRegion(const unsigned char* t, unsigned n, unsigned start) const;
    unsigned denseRegion(const unsigned char* t, unsigned n, unsigned p) const;
    enum class Lazy { None, Found, GaveUp };
    Lazy lazyRegion(const unsigned char* t, unsigned n, unsigned start, unsigned& from) const;
    unsigned searchSmall(const unsigned char* t, unsigned n, unsigned p, unsigned& len) const;
    unsigned findLarge(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
};
