// RWCRegexp: a pattern compiles to a chain of steps, each matching one byte
// of a set once, any number of times or at most once. Without groups or
// alternation, the threads a backtracking matcher has going from one start
// are always ordered by how far along the chain they are, so the thread that
// reaches the end last -- the longest match -- is the one it reports. The
// match is therefore the leftmost start with the longest end from there, and
// that is what state-set simulation computes, in linear time.
//
// Chains of up to 63 steps keep their state set in one 64-bit word and step
// it with a few bit operations; where the reachable sets are few they are
// also tabulated at compile time into small DFAs (one load per byte), else
// the word is stepped directly. The engines, by pattern shape:
//   ^...      one run from 0 for the longest match;
//   ...$      one run backwards from the end for the leftmost start;
//   empty-    the match is at start: one run from there for its end;
//   matching
//   plain     a chain of single bytes: a scan for its first byte (or first
//             two) and a compare;
//   other     a searching DFA finds whether anything matches and a place r
//             where no earlier start is still alive; a match from r is the
//             answer, else a simulation that keeps each start's states
//             apart picks the leftmost start after r and its end.
// Longer chains use a sparse simulation that keeps each state's earliest
// start. Compiled data never changes after construction, so concurrent
// index() calls on one object are safe, and index() allocates nothing for
// chains of up to 63 steps.
#include "di/RWCRegexp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>
#include <vector>

namespace {

// The compiled program (steps and their byte sets) may not exceed this.
constexpr std::size_t kMaxProgramBytes = 64 * 1024;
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

// Tabulates the sets reachable from startSet through step(set, byte); gives
// up (leaving dfa empty) when they need more than kMaxDfaCells cells.
template <class StepFn>
void buildDfa(Dfa& dfa, std::uint64_t startSet, std::uint64_t matchBit, const unsigned char* rep,
              unsigned classes, StepFn step) {
    const std::size_t maxStates = kMaxDfaCells / classes;
    std::vector<std::uint64_t> sets{0};
    std::unordered_map<std::uint64_t, std::uint32_t> ids{{0, 0}};
    if (startSet != 0) {
        ids.emplace(startSet, 1);
        sets.push_back(startSet);
    }
    std::vector<std::uint32_t> raw;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        for (unsigned k = 0; k < classes; ++k) {
            const std::uint64_t s = step(sets[i], rep[k]);
            auto found = ids.find(s);
            if (found == ids.end()) {
                if (sets.size() >= maxStates)
                    return;
                found = ids.emplace(s, static_cast<std::uint32_t>(sets.size())).first;
                sets.push_back(s);
            }
            raw.push_back(found->second);
        }
    }
    // Renumber: the empty set first, then the accepting sets, then the rest.
    std::vector<std::uint32_t> row(sets.size());
    std::uint32_t accepting = 0;
    for (std::size_t i = 1; i < sets.size(); ++i)
        if (sets[i] & matchBit)
            row[i] = ++accepting;
    std::uint32_t other = accepting;
    for (std::size_t i = 1; i < sets.size(); ++i)
        if (!(sets[i] & matchBit))
            row[i] = ++other;
    dfa.next.assign(sets.size() * classes, 0);
    for (std::size_t i = 0; i < sets.size(); ++i)
        for (unsigned k = 0; k < classes; ++k)
            dfa.next[row[i] * classes + k] = row[raw[i * classes + k]] * classes;
    dfa.start = row[ids[startSet]] * classes;
    dfa.limit = (accepting + 1) * classes;
    dfa.startAccepts = (startSet & matchBit) != 0;
}

} // namespace

struct RWCRegexp::Program {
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
    // With that one byte, the bytes that can come second in a match; used
    // when the first byte alone is no match (pairs is then set).
    bool secondTbl[256] = {};
    bool pairs = false;
    int secondByte = -1; // the one byte of secondTbl, if it holds only one

    // The 64-bit engine, for chains of at most kMaxSmallSteps steps.
    bool small = false;
    Chain64 fwd, rev;
    unsigned char cls[256] = {}; // byte -> class of bytes no step tells apart
    unsigned classes = 0;
    Dfa fwdDfa, revDfa, searchDfa;

    // The bytes a match must be when the pattern is nothing else (no
    // repetition, no class of more than one byte, no anchor); else empty.
    std::string plain;

    explicit Program(RWCString text) : pattern(std::move(text)) { compile(); }

    void compile();
    void prepareSmall();
    unsigned find(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;

private:
    unsigned skip(const unsigned char* t, unsigned p, unsigned n) const;
    unsigned skipToPair(const unsigned char* t, unsigned p, unsigned n) const;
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
    unsigned longest(const unsigned char* t, unsigned n, unsigned p) const;
    unsigned leftmostToEnd(const unsigned char* t, unsigned n, unsigned start) const;
    unsigned matchRegion(const unsigned char* t, unsigned n, unsigned start) const;
    unsigned searchSmall(const unsigned char* t, unsigned n, unsigned p, unsigned& len) const;
    unsigned findLarge(const unsigned char* t, unsigned n, unsigned start, unsigned& len) const;
};

void RWCRegexp::Program::compile() {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const unsigned n = pattern.length();

    struct Atom {
        std::uint16_t set;
        unsigned char quant; // 0, '*', '+' or '?'
    };
    std::vector<Atom> atoms;
    std::size_t stepCount = 0;
    int literalSet[256];
    for (int& s : literalSet)
        s = -1;
    int anySet = -1;

    auto tooLong = [&] {
        return stepCount * sizeof(Step) + sets.size() * sizeof(ByteSet) > kMaxProgramBytes;
    };
    auto literal = [&](unsigned char c) {
        if (literalSet[c] < 0) {
            literalSet[c] = static_cast<int>(sets.size());
            sets.emplace_back();
            sets.back().add(c);
        }
        return static_cast<std::uint16_t>(literalSet[c]);
    };

    unsigned i = 0;
    if (n > 0 && p[0] == '^') {
        anchorBegin = true;
        i = 1;
    }
    while (i < n) {
        const unsigned char c = p[i];
        if (c == '$' && i + 1 == n) {
            anchorEnd = true;
            break;
        }
        if (c == '*' || c == '+' || c == '?') {
            if (atoms.empty() || atoms.back().quant != 0) {
                status = ILLEGAL;
                return;
            }
            atoms.back().quant = c;
            if (c == '+')
                ++stepCount;
            ++i;
            continue;
        }
        std::uint16_t set = 0;
        if (c == '\\') {
            if (i + 1 == n) {
                status = ILLEGAL;
                return;
            }
            set = literal(p[i + 1]);
            i += 2;
        } else if (c == '.') {
            if (anySet < 0) {
                anySet = static_cast<int>(sets.size());
                sets.emplace_back();
                sets.back().invert();
            }
            set = static_cast<std::uint16_t>(anySet);
            ++i;
        } else if (c == '[') {
            ++i;
            ByteSet cs;
            bool negate = false;
            if (i < n && p[i] == '^') {
                negate = true;
                ++i;
            }
            // Reads one class member, escaped or not; false at the end.
            auto member = [&](unsigned& out) {
                if (i < n && p[i] == '\\')
                    ++i;
                if (i >= n)
                    return false;
                out = p[i++];
                return true;
            };
            bool first = true;
            for (;;) {
                if (i >= n) {
                    status = ILLEGAL;
                    return;
                }
                if (p[i] == ']' && !first) {
                    ++i;
                    break;
                }
                first = false;
                unsigned lo = 0;
                if (!member(lo)) {
                    status = ILLEGAL;
                    return;
                }
                if (i + 1 < n && p[i] == '-' && p[i + 1] != ']') {
                    ++i;
                    unsigned hi = 0;
                    if (!member(hi) || hi < lo) {
                        status = ILLEGAL;
                        return;
                    }
                    cs.addRange(lo, hi);
                } else {
                    cs.add(lo);
                }
            }
            if (negate)
                cs.invert();
            set = static_cast<std::uint16_t>(sets.size());
            sets.push_back(cs);
        } else {
            set = literal(c);
            ++i;
        }
        atoms.push_back({set, 0});
        ++stepCount;
        if (tooLong()) {
            status = TOOLONG;
            return;
        }
    }
    if (tooLong()) {
        status = TOOLONG;
        return;
    }

    steps.reserve(stepCount);
    for (const Atom& a : atoms) {
        switch (a.quant) {
        case '*':
            steps.push_back({a.set, Rep::Star});
            break;
        case '?':
            steps.push_back({a.set, Rep::Quest});
            break;
        case '+':
            steps.push_back({a.set, Rep::One});
            steps.push_back({a.set, Rep::Star});
            break;
        default:
            steps.push_back({a.set, Rep::One});
            break;
        }
    }

    // The first byte of a match comes from the sets of the steps up to and
    // including the first one that cannot be skipped.
    ByteSet first;
    emptyMatch = true;
    for (const Step& st : steps) {
        first.addAll(sets[st.set]);
        if (st.rep == Rep::One) {
            emptyMatch = false;
            break;
        }
    }
    if (emptyMatch) {
        first = ByteSet{};
        first.invert();
    }
    int count = 0;
    for (unsigned c = 0; c < 256; ++c) {
        firstTbl[c] = first.has(c);
        if (firstTbl[c]) {
            ++count;
            firstByte = static_cast<int>(c);
        }
    }
    if (count != 1)
        firstByte = -1;

    // A chain of single bytes, neither anchored, is searched as plain text.
    if (!anchorBegin && !anchorEnd) {
        for (const Step& st : steps) {
            if (st.rep != Rep::One || sets[st.set].count() != 1) {
                plain.clear();
                break;
            }
            plain.push_back(static_cast<char>(sets[st.set].lowest()));
        }
    }

    if (steps.size() <= kMaxSmallSteps)
        prepareSmall();
}

void RWCRegexp::Program::prepareSmall() {
    small = true;
    fwd.build(steps, sets, false);

    // A text like "$" followed by anything but "{" then costs one table
    // look-up, not a run of the searching automaton.
    if (firstByte >= 0) {
        const std::uint64_t after = fwd.next(fwd.init, static_cast<unsigned char>(firstByte));
        if (!(after & fwd.match)) {
            pairs = true;
            int count = 0;
            for (unsigned c = 0; c < 256; ++c) {
                secondTbl[c] = fwd.next(after, static_cast<unsigned char>(c)) != 0;
                if (secondTbl[c]) {
                    ++count;
                    secondByte = static_cast<int>(c);
                }
            }
            if (count != 1)
                secondByte = -1;
        }
    }

    // Bytes that every step treats alike share a class (and a table column).
    unsigned char rep[256];
    std::uint64_t seen[256] = {};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned k = 0;
        while (k < classes && seen[k] != fwd.byte[c])
            ++k;
        if (k == classes) {
            seen[classes] = fwd.byte[c];
            rep[classes++] = static_cast<unsigned char>(c);
        }
        cls[c] = static_cast<unsigned char>(k);
    }

    const Chain64& f = fwd;
    const Chain64& r = rev;
    if (anchorEnd && !anchorBegin) {
        rev.build(steps, sets, true);
        buildDfa(revDfa, r.init, r.match, rep, classes,
                 [&r](std::uint64_t s, unsigned char c) { return r.next(s, c); });
        return;
    }
    buildDfa(fwdDfa, f.init, f.match, rep, classes,
             [&f](std::uint64_t s, unsigned char c) { return f.next(s, c); });
    if (!anchorBegin && !emptyMatch) {
        // Keyed by the set before this position's new thread joins.
        buildDfa(searchDfa, 0, f.match, rep, classes,
                 [&f](std::uint64_t s, unsigned char c) { return f.next(s | f.init, c); });
    }
}

// The first position at or after p whose byte can begin a match (and, where
// secondTbl applies, whose next byte can follow it), or n. A thread from a
// position passed over would die within its first two bytes, so skipping it
// changes no later state of a search.
unsigned RWCRegexp::Program::skip(const unsigned char* t, unsigned p, unsigned n) const {
    if (p >= n)
        return n;
    if (secondByte >= 0)
        return skipToPair(t, p, n);
    if (firstByte >= 0) {
        for (;;) {
            const void* q = std::memchr(t + p, firstByte, n - p);
            if (!q)
                return n;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t);
            if (!pairs || (p + 1 < n && secondTbl[t[p + 1]]))
                return p;
            if (++p >= n)
                return n;
        }
    }
    while (p < n && !firstTbl[t[p]])
        ++p;
    return p;
}

// The first position at or after p holding firstByte then secondByte, or n.
// Sixteen positions at a time: a word whose bytes are zero exactly where both
// bytes are there, tested for a zero byte, so a text with many first bytes
// alone ("$ ", "$x") costs no more than one without.
unsigned RWCRegexp::Program::skipToPair(const unsigned char* t, unsigned p, unsigned n) const {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = ones * 0x80u;
    const std::uint64_t first = ones * static_cast<unsigned char>(firstByte);
    const std::uint64_t second = ones * static_cast<unsigned char>(secondByte);
    const auto pairsIn = [&](unsigned at) {
        std::uint64_t x, y;
        std::memcpy(&x, t + at, 8);
        std::memcpy(&y, t + at + 1, 8);
        const std::uint64_t z = (x ^ first) | (y ^ second);
        return (z - ones) & ~z & highs;
    };
#if defined(__SSE2__)
    // Where the target has SSE2 (every x86-64), the same test in vector
    // registers.
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(firstByte));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(secondByte));
    const auto pairsIn16 = [&](unsigned at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 1));
        return _mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(x, firsts), _mm_cmpeq_epi8(y, seconds)));
    };
    while (n - p >= 33 && !(pairsIn16(p) | pairsIn16(p + 16)))
        p += 32;
#endif
    while (n - p >= 17 && !(pairsIn(p) | pairsIn(p + 8)))
        p += 16;
    for (; p + 1 < n; ++p)
        if (t[p] == firstByte && t[p + 1] == secondByte)
            return p;
    return n;
}

// The end of the longest match starting at p, or RW_NPOS.
unsigned RWCRegexp::Program::longest(const unsigned char* t, unsigned n, unsigned p) const {
    unsigned last = RW_NPOS;
    if (fwdDfa.ok()) {
        const std::uint32_t* next = fwdDfa.next.data();
        const std::uint32_t limit = fwdDfa.limit;
        std::uint32_t s = fwdDfa.start;
        if (fwdDfa.startAccepts)
            last = p;
        while (p < n) {
            const std::uint32_t to = next[s + cls[t[p++]]];
            if (to == s)
                p = stay(next, s, t, p, n);
            s = to;
            if (s < limit) {
                if (s == 0)
                    break;
                last = p;
            }
        }
        return last;
    }
    std::uint64_t s = fwd.init;
    if (s & fwd.match)
        last = p;
    while (p < n) {
        s = fwd.next(s, t[p++]);
        if (!s)
            break;
        if (s & fwd.match)
            last = p;
    }
    return last;
}

// The smallest position at or after start from which a match reaches n, or
// RW_NPOS: the reversed chain run backwards from the end.
unsigned RWCRegexp::Program::leftmostToEnd(const unsigned char* t, unsigned n,
                                           unsigned start) const {
    unsigned best = RW_NPOS;
    unsigned p = n;
    if (revDfa.ok()) {
        const std::uint32_t* next = revDfa.next.data();
        const std::uint32_t limit = revDfa.limit;
        std::uint32_t s = revDfa.start;
        if (revDfa.startAccepts)
            best = p;
        while (p > start) {
            const std::uint32_t to = next[s + cls[t[--p]]];
            if (to == s) // the state loops: run back through bytes that keep it
                while (p > start && next[s + cls[t[p - 1]]] == s)
                    --p;
            s = to;
            if (s < limit) {
                if (s == 0)
                    break;
                best = p;
            }
        }
        return best;
    }
    std::uint64_t s = rev.init;
    if (s & rev.match)
        best = p;
    while (p > start) {
        s = rev.next(s, t[--p]);
        if (!s)
            break;
        if (s & rev.match)
            best = p;
    }
    return best;
}

// RW_NPOS when nothing matches at or after start. Otherwise a position no
// later than the leftmost match start: the scan stops at the first match end
// e and returns the last place before e where no thread was alive. A match
// starting earlier would end at e or later, so its thread would have been
// alive there.
unsigned RWCRegexp::Program::matchRegion(const unsigned char* t, unsigned n, unsigned start) const {
    const std::uint32_t* next = searchDfa.next.data();
    const std::uint32_t limit = searchDfa.limit;
    unsigned p = skip(t, start, n);
    unsigned region = p;
    std::uint32_t s = 0;
    while (p < n) {
        const std::uint32_t to = next[s + cls[t[p++]]];
        if (to == s && s != 0)
            p = stay(next, s, t, p, n);
        s = to;
        if (s < limit) {
            if (s != 0)
                return region;
            p = skip(t, p, n);
            region = p;
        }
    }
    return RW_NPOS;
}

// Leftmost-longest search from p with a new thread at each position. The
// threads of each start are kept as their own set, ordered by start; a state
// reached from two starts stays with the earlier one, since its future is the
// same and the earlier start wins. So there are at most 64 groups.
unsigned RWCRegexp::Program::searchSmall(const unsigned char* t, unsigned n, unsigned p,
                                         unsigned& len) const {
    struct Group {
        std::uint64_t set;
        unsigned start;
    };
    Group group[64];
    unsigned count = 0;
    std::uint64_t live = 0;
    unsigned bestStart = RW_NPOS;
    unsigned bestEnd = 0;
    bool searching = true;
    for (;;) {
        if (searching) {
            if (count == 0)
                p = skip(t, p, n);
            const std::uint64_t fresh = fwd.init & ~live;
            if (fresh) {
                group[count++] = {fresh, p};
                live |= fresh;
            }
        }
        if (live & fwd.match) {
            // The earliest start that has a match now beats every later one,
            // and any match it finds further on is longer.
            unsigned k = 0;
            while (!(group[k].set & fwd.match))
                ++k;
            bestStart = group[k].start;
            bestEnd = p;
            count = k + 1;
            searching = false;
        }
        if (p == n || count == 0)
            break;
        const unsigned char c = t[p++];
        live = 0;
        unsigned kept = 0;
        for (unsigned k = 0; k < count; ++k) {
            const std::uint64_t s = fwd.next(group[k].set, c) & ~live;
            if (s) {
                live |= s;
                group[kept++] = {s, group[k].start};
            }
        }
        count = kept;
    }
    if (bestStart == RW_NPOS)
        return RW_NPOS;
    len = bestEnd - bestStart;
    return bestStart;
}

// The same search for chains too long for one word: a list of (state,
// earliest start) kept in start order, so the first writer of a state in a
// step is its earliest start. Time is steps x text length at worst.
unsigned RWCRegexp::Program::findLarge(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    struct Thread {
        unsigned state;
        unsigned start;
    };
    const unsigned m = static_cast<unsigned>(steps.size());
    std::vector<Thread> cur, nxt;
    cur.reserve(m + 1);
    nxt.reserve(m + 1);
    std::vector<std::uint64_t> seen(m + 1, 0);
    std::uint64_t gen = 1;

    // Adds state and those reached from it by skipping optional steps.
    auto add = [&](std::vector<Thread>& list, unsigned state, unsigned from) {
        for (;;) {
            if (seen[state] == gen)
                return;
            seen[state] = gen;
            list.push_back({state, from});
            if (state == m || steps[state].rep == Rep::One)
                return;
            ++state;
        }
    };

    unsigned bestStart = RW_NPOS;
    unsigned bestEnd = 0;
    bool searching = true;
    unsigned p = start;
    for (;;) {
        if (searching) {
            if (anchorBegin)
                searching = false; // one thread, from 0
            else if (cur.empty())
                p = skip(t, p, n);
            add(cur, 0, p);
        }
        for (std::size_t k = 0; k < cur.size(); ++k) {
            if (cur[k].state == m && (!anchorEnd || p == n)) {
                bestStart = cur[k].start;
                bestEnd = p;
                std::size_t keep = k + 1;
                while (keep < cur.size() && cur[keep].start == bestStart)
                    ++keep;
                cur.resize(keep);
                searching = false;
                break;
            }
        }
        if (p == n || cur.empty())
            break;
        const unsigned char c = t[p++];
        ++gen;
        nxt.clear();
        for (const Thread& th : cur) {
            if (th.state == m)
                continue;
            const Step& st = steps[th.state];
            if (sets[st.set].has(c))
                add(nxt, st.rep == Rep::Star ? th.state : th.state + 1, th.start);
        }
        cur.swap(nxt);
    }
    if (bestStart == RW_NPOS)
        return RW_NPOS;
    len = bestEnd - bestStart;
    return bestStart;
}

// The first occurrence of plain at or after start: its only match there
// is the whole of it, so no automaton need run. skip has checked its first
// byte, and its second too where pairs is set.
unsigned RWCRegexp::Program::findPlain(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    const unsigned m = static_cast<unsigned>(plain.size());
    const unsigned known = pairs ? 2 : 1;
    for (unsigned p = start; (p = skip(t, p, n)) < n && n - p >= m; ++p) {
        if (m == known || std::memcmp(t + p + known, plain.data() + known, m - known) == 0) {
            len = m;
            return p;
        }
    }
    return RW_NPOS;
}

unsigned RWCRegexp::Program::find(const unsigned char* t, unsigned n, unsigned start,
                                  unsigned& len) const {
    if (anchorBegin && start != 0)
        return RW_NPOS;
    if (!small)
        return plain.empty() ? findLarge(t, n, start, len) : findPlain(t, n, start, len);
    if (anchorBegin) {
        const unsigned end = longest(t, n, 0);
        if (end == RW_NPOS || (anchorEnd && end != n))
            return RW_NPOS;
        len = end;
        return 0;
    }
    if (anchorEnd) {
        const unsigned s = leftmostToEnd(t, n, start);
        if (s == RW_NPOS)
            return RW_NPOS;
        len = n - s;
        return s;
    }
    if (!plain.empty())
        return findPlain(t, n, start, len);
    if (emptyMatch) {
        len = longest(t, n, start) - start;
        return start;
    }
    unsigned from = start;
    if (searchDfa.ok()) {
        from = matchRegion(t, n, start);
        if (from == RW_NPOS)
            return RW_NPOS;
        // The region begins where a match can; usually one does, and then it
        // is the leftmost. Otherwise the leftmost starts later.
        const unsigned end = longest(t, n, from);
        if (end != RW_NPOS) {
            len = end - from;
            return from;
        }
        ++from;
    }
    return searchSmall(t, n, from, len);
}

RWCRegexp::RWCRegexp(const char* pattern)
    : program_(std::make_unique<Program>(RWCString(pattern))) {}

RWCRegexp::RWCRegexp(const RWCString& pattern) : program_(std::make_unique<Program>(pattern)) {}

RWCRegexp::RWCRegexp(const RWCRegexp& other)
    : program_(other.program_ ? std::make_unique<Program>(*other.program_) : nullptr) {}

RWCRegexp::RWCRegexp(RWCRegexp&& other) noexcept = default;

RWCRegexp& RWCRegexp::operator=(const RWCRegexp& other) {
    if (this != &other)
        program_ = other.program_ ? std::make_unique<Program>(*other.program_) : nullptr;
    return *this;
}

RWCRegexp& RWCRegexp::operator=(RWCRegexp&& other) noexcept = default;

RWCRegexp& RWCRegexp::operator=(const char* pattern) {
    program_ = std::make_unique<Program>(RWCString(pattern));
    return *this;
}

RWCRegexp::~RWCRegexp() = default;

unsigned RWCRegexp::index(const RWCString& str, unsigned* length, unsigned start) const {
    return index(str.data(), str.length(), length, start);
}

unsigned RWCRegexp::index(const char* text, unsigned n, unsigned* length, unsigned start) const {
    unsigned len = 0;
    unsigned pos = RW_NPOS;
    if (start <= n) {
        if (!program_) // moved from: the empty pattern
            pos = start;
        else if (program_->status == OK)
            pos = program_->find(reinterpret_cast<const unsigned char*>(text), n, start, len);
    }
    if (length)
        *length = pos == RW_NPOS ? 0 : len;
    return pos;
}

RWCRegexp::statVal RWCRegexp::status() const noexcept {
    return program_ ? program_->status : OK;
}

const RWCString& RWCRegexp::pattern() const noexcept {
    static const RWCString empty;
    return program_ ? program_->pattern : empty;
}
