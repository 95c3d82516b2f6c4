// The compiled form of an RWCRegexp, its fields grouped by the stage that
// fills them and read by the later ones:
//   RegexParse.cpp    reads the pattern into a chain of steps over byte sets
//                     (Program::Parse) and finds what a match must hold: the
//                     bytes it begins with, bytes at fixed offsets from its
//                     start, a required set, a plain literal, a leading .*
//                     (Program::Analyse);
//   RegexCompile.cpp  gives chains of up to 63 steps their 64-bit state
//                     machine over byte classes (Program::PrepareSmall) and
//                     tabulates automata for them when a search first needs
//                     one (Program::GetTables);
//   RegexScan.cpp     skips to where a match can begin, and finds literals;
//   RegexMatch.cpp    searches a text, by pattern shape;
//   RegexLazy.cpp     holds the automaton built during a search;
//   RWCRegexp.cpp     is the public class.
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
// also tabulated into DFAs over classes of bytes that no step tells apart
// (one load per byte), else the word is stepped directly. The engines, by
// pattern shape:
//   ^...      one run from 0 for the longest match;
//   ...$      one run backwards from the end for the leftmost start;
//   empty-    the match is at start: one run from there for its end;
//   matching
//   plain     a chain of single bytes: a scan for its two rarest distinct
//             bytes at their offsets (memchr when one is rare indeed), and a
//             compare; a run of one byte is measured once, not re-entered;
//   .*plain   a leading .* then single bytes: the match begins at start if
//             the literal occurs at all, and ends after its last occurrence,
//             found by a scan from the end;
//   rare      the bytes that can begin a match, or two bytes at fixed offsets
//   start     (letters spelled in both cases compared case-folded), are
//             rare: a skip to each such place (memchr, a pair scan, sixteen
//             bytes against a few ranges) and a run from there, until the
//             runs cost more than the bytes skipped, when the general search
//             takes the rest;
//   other     a searching DFA finds whether anything matches and a place r
//             where no earlier start is still alive (two bytes a step where
//             starts are common); a match from r is the answer, else a
//             simulation that keeps each start's states apart picks the
//             leftmost start after r and its end.
// Before the last two, a set that every match must hold a byte of (with the
// step beside it, or two steps side by side where no one set is rare) is
// looked for once, sixteen bytes at a time: where the text has none,
// nothing matches and nothing else runs. Which search and which skip a
// pattern takes is chosen once, when it is built (Engine, SkipBy).
// Where the searching DFA is too big to tabulate, texts of 1 KiB or more get
// one built during the search with a bounded cache (RegexLazy.cpp), shorter
// ones the simulation. Longer chains use a sparse simulation that keeps each
// state's earliest start, over lists kept per thread (where every step
// matches once, each place the skip finds is first checked step by step).
// Compiled data never changes after construction but for the tables built
// on first use, which are published once (an atomic pointer), so concurrent
// index() calls on one object are safe.
//
// Memory: the program is at most 64 KiB; a short pattern keeps well under
// 2 KiB until a search needs its tables. Each tabulated DFA has at most 4096
// cells (16 KiB), the two-byte one as much; the DFA built during a search at
// most 32 Ki cells (128 KiB of transitions plus a set and a map entry per
// state, under 1 MiB in all), emptied when full and given up for the
// simulation when it refills too soon.
#pragma once

#include "di/RWCRegexp.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace di::detail::regex {
// The compiled program (steps and their byte sets) may not exceed this.
constexpr std::size_t kMaxProgramBytes = 64 * 1024;
// The searching automaton read two bytes a step has at most this many cells
// (states x classes squared).
constexpr std::size_t kMaxPairCells = 4096;
// The searching automaton built while a search runs, for chains whose
// automaton is too big to tabulate, holds at most this many cells (128 KiB
// of transitions, with one 64-bit set and one map entry a state); when it
// fills it is emptied and the search goes on from its current state; when it
// fills again after fewer than 10 bytes read per state it holds, the search
// goes on in the state-set simulation instead. It is only used on texts of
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

    void Add(unsigned c) { w[c >> 6] |= std::uint64_t(1) << (c & 63); }
    void AddRange(unsigned lo, unsigned hi) {
        for (unsigned c = lo; c <= hi; ++c)
            Add(c);
    }
    void Invert() {
        for (std::uint64_t& x : w)
            x = ~x;
    }
    void AddAll(const ByteSet& o) {
        for (int i = 0; i < 4; ++i)
            w[i] |= o.w[i];
    }
    bool Has(unsigned c) const { return ((w[c >> 6] >> (c & 63)) & 1) != 0; }
    bool IsAll() const { return (w[0] & w[1] & w[2] & w[3]) == ~std::uint64_t(0); }
    unsigned Count() const {
        unsigned k = 0;
        for (const std::uint64_t x : w)
            k += static_cast<unsigned>(__builtin_popcountll(x));
        return k;
    }
    unsigned Lowest() const {
        for (unsigned i = 0; i < 4; ++i)
            if (w[i] != 0)
                return i * 64 + static_cast<unsigned>(__builtin_ctzll(w[i]));
        return 255;
    }
    bool operator==(const ByteSet& o) const {
        return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2] && w[3] == o.w[3];
    }
};

// Step i of the chain: match a byte of sets[set] as rep says. State i means
// "the steps before i are done"; state m (the step count) is the match.
// Two bytes a step, so that a literal of 16 KiB fits the program's bound:
// the set's index in 14 bits (the bound holds at most 2048 sets) and the
// repetition in 2.
struct Step {
    std::uint16_t set : 14;
    std::uint16_t repBits : 2;

    Step(std::uint16_t s, Rep r) : set(s), repBits(static_cast<std::uint16_t>(r)) {}
    Rep rep() const { return static_cast<Rep>(repBits); }
};
static_assert(sizeof(Step) == 2, "a step is two bytes");

// The state set of a chain of at most 63 steps, bit i for state i, stepped
// by byte class (Program::cls).
struct Chain64 {
    std::vector<std::uint64_t> byClass; // bit i: the class is in step i's set
    std::uint64_t star = 0;             // steps that loop on themselves
    std::uint64_t opt = 0;              // steps that may be skipped (Star, Quest)
    std::uint64_t init = 0;             // the states active before any byte
    std::uint64_t match = 0;            // the match state

    // Adds the states reachable by skipping optional steps. In a run of
    // optional states a..b, an active k enables k..b+1: adding k to the run's
    // mask carries from k up to b+1, and the xor with the mask keeps exactly
    // those bits (other active bits of the run are restored by the or).
    std::uint64_t Closure(std::uint64_t s) const { return s | ((opt + (s & opt)) ^ opt); }

    std::uint64_t Next(std::uint64_t s, unsigned k) const {
        const std::uint64_t m = s & byClass[k];
        return Closure(((m & ~star) << 1) | (m & star));
    }

    // From the steps (reversed: last step first) and the bits of each class
    // in forward order.
    void Build(const std::vector<Step>& steps, const std::uint64_t* classBits, unsigned classes,
               bool reversed);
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

    bool Ok() const { return !next.empty(); }
};

// The automata of a chain of at most 63 steps, tabulated when a search first
// needs them. pairNext is searchDfa two bytes a step, same rows:
// pairNext[row * classes^2 + cls[a] * classes + cls[b]] is the successor's
// offset in this table (1 where a match ends after a); empty when too big.
// clsHigh[c] is cls[c] * classes.
struct Tables {
    Dfa fwdDfa, revDfa, searchDfa;
    std::vector<std::uint32_t> pairNext;
    std::uint32_t pairLimit = 0;
    std::vector<std::uint32_t> clsHigh;
};

// A byte set as at most four ranges lo..hi, so a scan can test sixteen bytes
// at once; count is 0 when the set needs more. los[k] and widths[k] hold
// lo[k] and hi[k] - lo[k] sixteen times, ready for a vector register.
struct Ranges {
    unsigned char lo[4] = {}, hi[4] = {};
    unsigned count = 0;
    alignas(16) unsigned char los[4][16] = {};
    alignas(16) unsigned char widths[4][16] = {};

    void Of(const ByteSet& set) {
        count = 0;
        for (unsigned c = 0; c < 256;) {
            if (!set.Has(c)) {
                ++c;
                continue;
            }
            unsigned e = c;
            while (e < 255 && set.Has(e + 1))
                ++e;
            if (count == 4) {
                count = 0;
                return;
            }
            lo[count] = static_cast<unsigned char>(c);
            hi[count] = static_cast<unsigned char>(e);
            for (unsigned char& b : los[count])
                b = lo[count];
            for (unsigned char& b : widths[count])
                b = static_cast<unsigned char>(e - c);
            ++count;
            c = e + 1;
        }
    }
};

// How common a byte is in text (higher: more common), from the letter
// frequencies of English prose: the scans look for the rarest bytes of what
// they need, so a false start is unlikely. A table, as building a pattern
// asks for every byte of it.
struct CommonnessTable {
    unsigned char of[256] = {};
    constexpr CommonnessTable() {
        const char letters[] = "zqxjkvbpygfwmucldrhsnioate"; // rarest first
        for (unsigned c = 0; c < 256; ++c)
            of[c] = 20;
        for (unsigned c = '0'; c <= '9'; ++c)
            of[c] = 40;
        for (unsigned c = 'A'; c <= 'Z'; ++c)
            of[c] = 60;
        of[static_cast<unsigned char>('.')] = of[static_cast<unsigned char>(',')] =
            of[static_cast<unsigned char>('\n')] = 80;
        for (unsigned k = 0; k < 26; ++k)
            of[static_cast<unsigned char>(letters[k])] = static_cast<unsigned char>(100 + 5 * k);
        of[static_cast<unsigned char>(' ')] = 255;
    }
};
inline constexpr CommonnessTable kCommonness{};

inline unsigned Commonness(unsigned char c) {
    return kCommonness.of[c];
}

// Rare enough that memchr, which stops at each one, beats a scan for two.
inline bool Rare(unsigned char c) {
    return Commonness(c) < 120;
}

// The first place at or after p holding a byte of ranges (count > 0), or n.
unsigned ScanRanges(const Ranges& ranges, const unsigned char* t, unsigned p, unsigned n);

// The two places of lit (i < j) holding its rarest bytes, distinct bytes where
// it has two, which scans for it look for before comparing the rest.
void RarestPair(const unsigned char* lit, unsigned m, unsigned& i, unsigned& j);

// What the scan for a plain literal needs beside its bytes, worked out when
// the pattern is built: its rarest bytes (at i and j) sixteen times each,
// whether the rarer is rare indeed (memchr looks for it, at rareAt), and its
// first sixteen bytes (zeros past its end), with which a place is compared
// in one vector compare where the literal is no longer.
struct LiteralAid {
    alignas(16) unsigned char as[16] = {};
    alignas(16) unsigned char bs[16] = {};
    alignas(16) unsigned char head[16] = {};
    bool rare = false;
    unsigned rareAt = 0;

    void Of(const unsigned char* lit, unsigned m, unsigned i, unsigned j);
};

// The first place at or after start where lit (m bytes, rarest bytes at
// i and j) occurs, or RW_NPOS; the last one at or after start, for FindLast.
unsigned FindLiteral(const unsigned char* t, unsigned n, unsigned start, const unsigned char* lit,
                     unsigned m, unsigned i, unsigned j, const LiteralAid& aid);
unsigned FindLastLiteral(const unsigned char* t, unsigned n, unsigned start,
                         const unsigned char* lit, unsigned m, unsigned i, unsigned j);

// A state of the long-chain simulation with the earliest start that reached
// it, and the lists that simulation keeps between searches.
struct LargeThread {
    unsigned state;
    unsigned start;
};
struct LargeScratch {
    std::vector<LargeThread> cur, nxt;
    std::vector<std::uint64_t> seen; // the generation that last added a state
    std::uint64_t gen = 0;
};

// One LargeScratch kept by a pattern: a search takes it (or a new one, when
// another search has it) and gives it back. Copies start empty.
class ScratchSlot {
public:
    ScratchSlot() = default;
    ScratchSlot(const ScratchSlot&) noexcept {}
    ScratchSlot& operator=(const ScratchSlot&) = delete;
    ~ScratchSlot() { delete kept_.load(std::memory_order_relaxed); }

    std::unique_ptr<LargeScratch> Take() const {
        LargeScratch* got = kept_.exchange(nullptr, std::memory_order_acquire);
        return got ? std::unique_ptr<LargeScratch>(got) : std::make_unique<LargeScratch>();
    }
    void Give(std::unique_ptr<LargeScratch> scratch) const noexcept {
        delete kept_.exchange(scratch.release(), std::memory_order_acq_rel);
    }

private:
    mutable std::atomic<LargeScratch*> kept_{nullptr};
};

// Copies start empty and build their own tables when they need them.
class LazyTables {
public:
    LazyTables() = default;
    LazyTables(const LazyTables&) noexcept {}
    LazyTables& operator=(const LazyTables&) = delete;
    ~LazyTables() { delete tables_.load(std::memory_order_relaxed); }

    const Tables* Get() const noexcept { return tables_.load(std::memory_order_acquire); }
    // Publishes made unless another thread published first; returns the
    // tables published, deleting made if they are not its own.
    const Tables* Publish(Tables* made) const noexcept {
        Tables* expected = nullptr;
        if (tables_.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
            return made;
        delete made;
        return expected;
    }

private:
    mutable std::atomic<Tables*> tables_{nullptr};
};

} // namespace di::detail::regex

struct RWCRegexp::Program {
    using ByteSet = di::detail::regex::ByteSet;
    using Step = di::detail::regex::Step;
    using Rep = di::detail::regex::Rep;
    using Chain64 = di::detail::regex::Chain64;
    using Dfa = di::detail::regex::Dfa;
    using Ranges = di::detail::regex::Ranges;
    using Tables = di::detail::regex::Tables;

    explicit Program(RWCString text) : pattern(std::move(text)) {
        if (Parse())
            Analyse();
    }

    // The leftmost match at or after start (start <= n), its length in len.
    unsigned Find(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const {
        if (engine == Engine::Small) {
            // A byte of the required set is looked for first: where there
            // is none, one scan settles it.
            if (required.count != 0 && RequiredAbsent(t, start, n))
                return RW_NPOS;
            return FindSmall(t, n, start, len);
        }
        if (engine == Engine::Plain)
            return FindPlain(t, n, start, len);
        return FindShaped(t, n, start, len);
    }

    // The search a pattern's shape takes, and the skip to where a match can
    // begin, both chosen once when the pattern is built (Choose) so that a
    // call tests one value for each, not every flag.
    enum class Engine : std::uint8_t { Plain, Large, Begin, End, Empty, Small };
    enum class SkipBy : std::uint8_t { Fixed, Pair, Byte, Ranges, Set };
    Engine engine = Engine::Small;
    // Every step matches once: a match is the chain's length, and is
    // checked set by set at each place the skip finds.
    bool fixedLength = false;
    SkipBy skipBy = SkipBy::Set;

    // Parsing (RegexParse.cpp).
    RWCString pattern;
    statVal status = OK;
    bool anchorBegin = false; // leading ^
    bool anchorEnd = false;   // trailing $
    bool emptyMatch = false;  // every step is optional
    std::vector<ByteSet> sets;
    std::vector<Step> steps;

    // First bytes (RegexParse.cpp, for RegexScan.cpp): the bytes that can
    // begin a match (all of them when it can be empty), and that byte when
    // there is exactly one, for memchr; whether they are rare in text (no
    // lower-case letter, no blank), so that skipping to them beats running
    // an automaton byte by byte; the same set as ranges for the skip.
    ByteSet first;
    int firstByte = -1;
    bool firstSparse = false;
    Ranges firstRanges;
    // With that one byte, the bytes that can come second in a match; used
    // when the first byte alone is no match (pairs is then set).
    ByteSet second;
    bool pairs = false;
    int secondByte = -1; // the one byte of second, if it holds only one

    // The fixed pair (RegexParse.cpp, for RegexScan.cpp): where the chain
    // begins with steps that match once, two of them that are a single byte
    // or a letter in both cases (the rarest): every match has fixedByte[k]
    // at fixedAt[k] from its start once or-ed with fixedFold[k] (0x20 for a
    // letter in both cases, else 0); fixedAt[0] <= fixedAt[1], equal when
    // only one such step was found and it is rare.
    bool fixedPair = false;
    unsigned fixedAt[2] = {0, 0};
    unsigned char fixedByte[2] = {0, 0};
    unsigned char fixedFold[2] = {0, 0};
    // How the skip to the fixed pair begins (Choose): where the rarer byte
    // is rare indeed and not folded, memchr looks for fixedRare at
    // fixedAt[fixedRareK], then fixedWant (or-ed with fixedWantFold) is
    // tested at fixedAt[1 - fixedRareK].
    bool fixedMemchr = false;
    unsigned fixedRareK = 0;
    unsigned char fixedRare = 0, fixedWant = 0, fixedWantFold = 0;
    // The bytes the vector scans compare with, sixteen times each: for the
    // fixed pair fixedByte[0], fixedByte[1], fixedFold[0], fixedFold[1]; for
    // the byte pair firstByte and secondByte.
    alignas(16) unsigned char skipBytes[4][16] = {};

    // The required set (RegexParse.cpp, for RegexMatch.cpp): the set of a
    // step that every match passes once, rare and a few ranges, looked for
    // before the general search (count 0: none).
    Ranges required;
    // With it, where the step before or after it (requiredWithAfter) also
    // matches once and is a few ranges, that step's set: the scan looks for
    // the two side by side (count 0: the set alone).
    Ranges requiredWith;
    bool requiredWithAfter = false;

    // The plain literal (RegexParse.cpp, for RegexScan.cpp): the bytes a
    // match must be when the pattern is nothing else (no repetition, no
    // class of more than one byte, no anchor), or, with leadingDotStar, the
    // bytes after a leading .*; else empty. rareAt: two places of it holding
    // its rarest bytes, which a scan looks for together.
    std::string plain;
    bool leadingDotStar = false;
    unsigned rareAt[2] = {0, 0};
    di::detail::regex::LiteralAid plainAid;

    // The 64-bit engine (RegexCompile.cpp), for chains of at most
    // kMaxSmallSteps steps: byte classes no step tells apart, the chain
    // forwards (and backwards for a pattern anchored at its end only), and
    // the tables built from them on first use.
    bool small = false;
    unsigned char cls[256] = {}; // byte -> class
    unsigned classes = 0;
    Chain64 fwd, rev;

private:
    // Parsing stages, in order.
    bool Parse();
    bool ReadClass(const unsigned char* p, unsigned n, unsigned& i, ByteSet& out);
    void Analyse();
    void FindFirstBytes();
    void FindFixedPair();
    void FindRequiredSet();
    void FindPlainLiteral();
    void PrepareSmall();
    void FindSecondBytes();
    void Choose();

    // The tables, built on first use.
    const Tables& GetTables() const {
        if (const Tables* made = tables_.Get())
            return *made;
        return MakeTables();
    }
    const Tables& MakeTables() const;
    void BuildTables(Tables& tables) const;
    void BuildPairs(Tables& tables) const;
    di::detail::regex::LazyTables tables_;
    di::detail::regex::ScratchSlot largeScratch_;
    using LargeThread = di::detail::regex::LargeThread;
    using LargeScratch = di::detail::regex::LargeScratch;

    unsigned Skip(const unsigned char* t, unsigned p, unsigned n) const {
        if (p >= n)
            return n;
        switch (skipBy) {
        case SkipBy::Fixed:
            return SkipToFixed(t, p, n);
        case SkipBy::Pair:
            return SkipToPair(t, p, n);
        case SkipBy::Byte:
            return SkipToByte(t, p, n);
        case SkipBy::Ranges:
            return di::detail::regex::ScanRanges(firstRanges, t, p, n);
        case SkipBy::Set:
            break;
        }
        while (p < n && !first.Has(t[p]))
            ++p;
        return p;
    }
    unsigned SkipToByte(const unsigned char* t, unsigned p, unsigned n) const;
    // Whether the text from p holds no byte of the required set (with
    // requiredWith, no pair of the two side by side).
    bool RequiredAbsent(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned SkipToPair(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned SkipToFixed(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned FindPlain(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
    // Past the bytes from p on that keep a tabulated run in state s. Runs
    // of one state are common ([^:/]* over a host name) and this loop has
    // no dependency from one byte to the next, unlike the general one.
    unsigned Stay(const std::uint32_t* next, std::uint32_t s, const unsigned char* t, unsigned p,
                  unsigned n) const {
        while (p < n && next[s + cls[t[p]]] == s)
            ++p;
        return p;
    }
    // The end of the longest match from p, or RW_NPOS; *stop, when given,
    // is where the run ended (the text read).
    // Inline: it runs once or a few times a call, over a few bytes.
    [[gnu::always_inline]] inline unsigned Longest(const Tables& tb, const unsigned char* t,
                                                   unsigned n, unsigned p,
                                                   unsigned* stop = nullptr) const;
    unsigned LeftmostToEnd(const unsigned char* t, unsigned n, unsigned start) const;
    unsigned MatchRegion(const Tables& tb, const unsigned char* t, unsigned n,
                         unsigned start) const;
    unsigned DenseRegion(const Tables& tb, const unsigned char* t, unsigned n, unsigned p) const;
    enum class Lazy { None, Found, GaveUp };
    Lazy LazyRegion(const unsigned char* t, unsigned n, unsigned start, unsigned& from) const;
    unsigned SearchSmall(const unsigned char* t, unsigned n, unsigned p, unsigned& len) const;
    unsigned FindLarge(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
    unsigned FindFixedLength(const unsigned char* t, unsigned n, unsigned start,
                             unsigned& len) const;
    unsigned FindSmall(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
    unsigned FindShaped(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
    unsigned FindDense(const Tables& tb, const unsigned char* t, unsigned n, unsigned start,
                       unsigned& len) const;
};
