// Matching: the searches by pattern shape (Find), and the simulations that
// give the leftmost-longest match.
#include "core/regex/RegexProgram.h"
#include "internal/ScopeExit.h"

#include <cstring>
#include <memory>

using namespace di::detail::regex;

// The end of the longest match starting at p, or RW_NPOS.
inline unsigned RWCRegexp::Program::Longest(const Tables& tb, const unsigned char* t, unsigned n,
                                            unsigned p, unsigned* stop) const {
    unsigned last = RW_NPOS;
    const Dfa& fwdDfa = tb.fwdDfa;
    if (fwdDfa.Ok()) {
        const std::uint32_t* next = fwdDfa.next.data();
        const std::uint32_t limit = fwdDfa.limit;
        std::uint32_t s = fwdDfa.start;
        if (fwdDfa.startAccepts)
            last = p;
        while (p < n) {
            const std::uint32_t to = next[s + cls[t[p++]]];
            if (to == s)
                p = Stay(next, s, t, p, n);
            s = to;
            if (s < limit) {
                if (s == 0)
                    break;
                last = p;
            }
        }
        if (stop)
            *stop = p;
        return last;
    }
    std::uint64_t s = fwd.init;
    if (s & fwd.match)
        last = p;
    while (p < n) {
        s = fwd.Next(s, cls[t[p++]]);
        if (!s)
            break;
        if (s & fwd.match)
            last = p;
    }
    if (stop)
        *stop = p;
    return last;
}

// The smallest position at or after start from which a match reaches n, or
// RW_NPOS: the reversed chain run backwards from the end.
unsigned RWCRegexp::Program::LeftmostToEnd(const unsigned char* t, unsigned n,
                                           unsigned start) const {
    unsigned best = RW_NPOS;
    unsigned p = n;
    const Dfa& revDfa = GetTables().revDfa;
    if (revDfa.Ok()) {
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
        s = rev.Next(s, cls[t[--p]]);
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
unsigned RWCRegexp::Program::MatchRegion(const Tables& tb, const unsigned char* t, unsigned n,
                                         unsigned start) const {
    const std::uint32_t* next = tb.searchDfa.next.data();
    const std::uint32_t limit = tb.searchDfa.limit;
    unsigned p = Skip(t, start, n);
    unsigned region = p;
    std::uint32_t s = 0;
    if (!firstSparse && firstByte < 0 && !fixedPair)
        return DenseRegion(tb, t, n, p);
    while (p < n) {
        const std::uint32_t to = next[s + cls[t[p++]]];
        if (to == s && s != 0)
            p = Stay(next, s, t, p, n);
        s = to;
        if (s < limit) {
            if (s != 0)
                return region;
            p = Skip(t, p, n);
            region = p;
        }
    }
    return RW_NPOS;
}

// matchRegion where bytes that begin a match are common: skipping costs more
// than it saves, so the automaton runs on through them with one well
// predicted branch a step (accepting rows are 1 .. limit - 1) and the region
// kept without a branch. Where the pair table exists it goes two bytes a step
// first, noting only the dead states between pairs; from the last of those
// (no thread alive there either) single steps then find the exact region and
// the first match end.
unsigned RWCRegexp::Program::DenseRegion(const Tables& tb, const unsigned char* t, unsigned n,
                                         unsigned p) const {
    // Pointers, not positions, so that the loops keep no index to widen.
    const unsigned char* region = t + p;
    const unsigned char* q = t + p;
    if (!tb.pairNext.empty()) {
        const std::uint32_t* next2 = tb.pairNext.data();
        const std::uint32_t* clsHigh = tb.clsHigh.data();
        const std::uint32_t limit2 = tb.pairLimit;
        const unsigned char* const end = t + n - 1; // the last place a pair can begin
        std::uint32_t s = 0;
        while (q < end) {
            s = next2[s + clsHigh[q[0]] + cls[q[1]]];
            if (s - 1 < limit2 - 1)
                break; // a match ends in this pair
            q += 2;
            region = s == 0 ? q : region;
        }
        q = region;
    }
    const std::uint32_t* next = tb.searchDfa.next.data();
    const std::uint32_t limit = tb.searchDfa.limit;
    const unsigned char* const end = t + n;
    std::uint32_t s = 0;
    while (q < end) {
        s = next[s + cls[*q++]];
        region = s == 0 ? q : region;
        if (s - 1 < limit - 1)
            return static_cast<unsigned>(region - t);
    }
    return RW_NPOS;
}

// Leftmost-longest search from p with a new thread at each position. The
// threads of each start are kept as their own set, ordered by start; a state
// reached from two starts stays with the earlier one, since its future is the
// same and the earlier start wins. So there are at most 64 groups.
unsigned RWCRegexp::Program::SearchSmall(const unsigned char* t, unsigned n, unsigned p,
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
                p = Skip(t, p, n);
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
        const unsigned c = cls[t[p++]];
        live = 0;
        unsigned kept = 0;
        for (unsigned k = 0; k < count; ++k) {
            const std::uint64_t s = fwd.Next(group[k].set, c) & ~live;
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
// A long chain of steps that each match once (a phrase with its letters in
// both cases): each place the skip finds is checked step by step, which
// costs a few instructions a byte where the simulation keeps lists. Once
// the checks that fail have read more than twice the bytes passed (and a
// little), the simulation takes the rest from there, so the time stays
// linear.
unsigned RWCRegexp::Program::FindFixedLength(const unsigned char* t, unsigned n, unsigned start,
                                             unsigned& len) const {
    const unsigned m = static_cast<unsigned>(steps.size());
    if (n - start < m)
        return RW_NPOS;
    const unsigned last = n - m; // the last place a match can begin
    std::size_t spent = 0;
    for (unsigned p = start;;) {
        p = Skip(t, p, n);
        if (p > last)
            return RW_NPOS;
        unsigned k = 0;
        while (k < m && sets[steps[k].set].Has(t[p + k]))
            ++k;
        if (k == m) {
            len = m;
            return p;
        }
        spent += k + 1;
        ++p;
        if (spent > 2 * static_cast<std::size_t>(p - start) + 256)
            return FindLarge(t, n, p, len);
    }
}

unsigned RWCRegexp::Program::FindLarge(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    const unsigned m = static_cast<unsigned>(steps.size());
    // The lists are the pattern's own, taken for this search and given back
    // after it, so a search allocates nothing once they have grown to fit
    // (a search running beside another on the same pattern makes its own).
    std::unique_ptr<LargeScratch> scratch = largeScratch_.Take();
    std::vector<LargeThread>& cur = scratch->cur;
    std::vector<LargeThread>& nxt = scratch->nxt;
    std::vector<std::uint64_t>& seen = scratch->seen;
    cur.clear();
    nxt.clear();
    if (seen.size() < m + 1)
        seen.resize(m + 1, 0);
    std::uint64_t& gen = scratch->gen;
    ++gen;
    const auto giveBack = di::detail::OnScopeExit([&] { largeScratch_.Give(std::move(scratch)); });

    // Adds state and those reached from it by skipping optional steps.
    auto add = [&](std::vector<LargeThread>& list, unsigned state, unsigned from) {
        for (;;) {
            if (seen[state] == gen)
                return;
            seen[state] = gen;
            list.push_back({state, from});
            if (state == m || steps[state].rep() == Rep::One)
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
                p = Skip(t, p, n);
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
        for (const LargeThread& th : cur) {
            if (th.state == m)
                continue;
            const Step& st = steps[th.state];
            if (sets[st.set].Has(c))
                add(nxt, st.rep() == Rep::Star ? th.state : th.state + 1, th.start);
        }
        cur.swap(nxt);
    }
    if (bestStart == RW_NPOS)
        return RW_NPOS;
    len = bestEnd - bestStart;
    return bestStart;
}

// The shapes other than the common two (Find, RegexProgram.h).
unsigned RWCRegexp::Program::FindShaped(const unsigned char* t, unsigned n, unsigned start,
                                        unsigned& len) const {
    switch (engine) {
    case Engine::Plain:
        return FindPlain(t, n, start, len);
    case Engine::Large:
        if (anchorBegin && start != 0)
            return RW_NPOS;
        if (required.count != 0 && RequiredAbsent(t, start, n))
            return RW_NPOS;
        if (fixedLength && !anchorBegin && !anchorEnd)
            return FindFixedLength(t, n, start, len);
        return FindLarge(t, n, start, len);
    case Engine::Begin: {
        if (start != 0)
            return RW_NPOS;
        const unsigned end = Longest(GetTables(), t, n, 0);
        if (end == RW_NPOS || (anchorEnd && end != n))
            return RW_NPOS;
        len = end;
        return 0;
    }
    case Engine::End: {
        const unsigned s = LeftmostToEnd(t, n, start);
        if (s == RW_NPOS)
            return RW_NPOS;
        len = n - s;
        return s;
    }
    case Engine::Empty:
        len = Longest(GetTables(), t, n, start) - start;
        return start;
    case Engine::Small:
        break;
    }
    return FindSmall(t, n, start, len);
}

unsigned RWCRegexp::Program::FindSmall(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    const Tables& tb = GetTables();
    if (firstSparse || firstByte >= 0 || fixedPair) {
        // Places where a match can begin are rare: try each in turn. A try
        // that fails costs the bytes it read; once those outgrow the bytes
        // passed over (and a little), so that the text is being read twice,
        // the searching automaton takes the rest: the time stays linear.
        std::size_t spent = 0;
        for (unsigned p = start;;) {
            p = Skip(t, p, n);
            if (p >= n)
                return RW_NPOS; // a match that is never empty needs a byte
            unsigned stop = p;
            const unsigned end = Longest(tb, t, n, p, &stop);
            if (end != RW_NPOS) {
                len = end - p;
                return p;
            }
            spent += stop - p + 1;
            ++p;
            if (spent > static_cast<std::size_t>(p - start) + 256) {
                start = p;
                break;
            }
        }
    }
    return FindDense(tb, t, n, start, len);
}

// The search from start where places that begin a match are common, or have
// proved so: the searching automaton, then the simulation.
unsigned RWCRegexp::Program::FindDense(const Tables& tb, const unsigned char* t, unsigned n,
                                       unsigned start, unsigned& len) const {
    unsigned from = start;
    if (tb.searchDfa.Ok()) {
        from = MatchRegion(tb, t, n, start);
        if (from == RW_NPOS)
            return RW_NPOS;
        // The region begins where a match can; usually one does, and then it
        // is the leftmost. Otherwise the leftmost starts later.
        const unsigned end = Longest(tb, t, n, from);
        if (end != RW_NPOS) {
            len = end - from;
            return from;
        }
        ++from;
    } else if (n - start >= kMinLazyText) {
        switch (LazyRegion(t, n, start, from)) {
        case Lazy::None:
            return RW_NPOS;
        case Lazy::Found: {
            const unsigned end = Longest(tb, t, n, from);
            if (end != RW_NPOS) {
                len = end - from;
                return from;
            }
            ++from;
            break;
        }
        case Lazy::GaveUp:
            break;
        }
    }
    return SearchSmall(t, n, from, len);
}
