// Compiling: a chain of at most 63 steps gets its byte classes and 64-bit
// state machines when the pattern is built (PrepareSmall), and the
// automata tabulated from them when a search first needs one (GetTables):
// a pattern that is only ever searched as a literal, or never searched,
// never pays for them.
#include "core/regex/RegexProgram.h"

#include <memory>
#include <unordered_map>

using namespace di::detail::regex;

namespace {

// Tabulates the sets reachable from startSet through step(set, class);
// gives up (leaving dfa empty) when they need more than kMaxDfaCells cells.
template <class StepFn>
void BuildDfa(Dfa& dfa, std::uint64_t startSet, std::uint64_t matchBit, unsigned classes,
              StepFn step) {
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
            const std::uint64_t s = step(sets[i], k);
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

void Chain64::Build(const std::vector<Step>& steps, const std::uint64_t* classBits,
                    unsigned classes, bool reversed) {
    const std::size_t m = steps.size();
    byClass.assign(classes, 0);
    for (unsigned k = 0; k < classes; ++k) {
        std::uint64_t bits = classBits[k];
        if (reversed) { // step i becomes step m - 1 - i
            std::uint64_t r = 0;
            for (std::size_t i = 0; i < m; ++i)
                r |= ((bits >> i) & 1) << (m - 1 - i);
            bits = r;
        }
        byClass[k] = bits;
    }
    for (std::size_t k = 0; k < m; ++k) {
        const Step& st = steps[reversed ? m - 1 - k : k];
        const std::uint64_t bit = std::uint64_t(1) << k;
        if (st.rep() == Rep::Star)
            star |= bit;
        if (st.rep() != Rep::One)
            opt |= bit;
    }
    match = std::uint64_t(1) << m;
    init = Closure(1);
}

void RWCRegexp::Program::PrepareSmall() {
    small = true;
    // Bit i of byte[c]: c is in step i's set. Bytes that every step treats
    // alike share a class (and a table column).
    std::uint64_t byte[256] = {};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const ByteSet& set = sets[steps[k].set];
        for (unsigned c = 0; c < 256; ++c) // branch-free, so it vectorizes
            byte[c] |= ((set.w[c >> 6] >> (c & 63)) & 1) << k;
    }
    std::uint64_t seen[256];
    for (unsigned c = 0; c < 256; ++c) {
        unsigned k = 0;
        while (k < classes && seen[k] != byte[c])
            ++k;
        if (k == classes)
            seen[classes++] = byte[c];
        cls[c] = static_cast<unsigned char>(k);
    }
    fwd.Build(steps, seen, classes, false);
    if (anchorEnd && !anchorBegin)
        rev.Build(steps, seen, classes, true);
    FindSecondBytes();
}

// A text like "$" followed by anything but "{" then costs one table look-up,
// not a run of the searching automaton.
void RWCRegexp::Program::FindSecondBytes() {
    if (firstByte < 0)
        return;
    const std::uint64_t after = fwd.Next(fwd.init, cls[firstByte]);
    if (after & fwd.match)
        return;
    pairs = true;
    for (unsigned c = 0; c < 256; ++c)
        if (fwd.Next(after, cls[c]) != 0)
            second.Add(c);
    if (second.Count() == 1)
        secondByte = static_cast<int>(second.Lowest());
}

// The tables, built by the first search that needs them and published
// once; a thread that loses the race to publish drops its own.
const Tables& RWCRegexp::Program::MakeTables() const {
    auto made = std::make_unique<Tables>();
    BuildTables(*made);
    return *tables_.Publish(made.release());
}

void RWCRegexp::Program::BuildTables(Tables& tb) const {
    const Chain64& f = fwd;
    const Chain64& r = rev;
    if (anchorEnd && !anchorBegin) {
        BuildDfa(tb.revDfa, r.init, r.match, classes,
                 [&r](std::uint64_t s, unsigned k) { return r.Next(s, k); });
        return;
    }
    BuildDfa(tb.fwdDfa, f.init, f.match, classes,
             [&f](std::uint64_t s, unsigned k) { return f.Next(s, k); });
    if (!anchorBegin && !emptyMatch) {
        // Keyed by the set before this position's new thread joins.
        BuildDfa(tb.searchDfa, 0, f.match, classes,
                 [&f](std::uint64_t s, unsigned k) { return f.Next(s | f.init, k); });
        BuildPairs(tb);
    }
}

// The searching automaton two bytes a step, for texts where match starts are
// common and it runs byte after byte: half the dependent loads.
void RWCRegexp::Program::BuildPairs(Tables& tb) const {
    if (!tb.searchDfa.Ok())
        return;
    const std::size_t rows = tb.searchDfa.next.size() / classes;
    const std::size_t cc = static_cast<std::size_t>(classes) * classes;
    if (rows * cc > kMaxPairCells)
        return;
    const std::uint32_t* next = tb.searchDfa.next.data();
    const std::uint32_t limit = tb.searchDfa.limit;
    tb.pairNext.assign(rows * cc, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (unsigned a = 0; a < classes; ++a) {
            const std::uint32_t mid = next[r * classes + a];
            for (unsigned b = 0; b < classes; ++b) {
                const std::uint32_t to = next[mid + b];
                // A match ending between the two bytes: 1, which the search
                // takes for an accepting row and leaves to its single steps.
                tb.pairNext[r * cc + a * classes + b] =
                    mid != 0 && mid < limit ? 1 : static_cast<std::uint32_t>(to / classes * cc);
            }
        }
    tb.pairLimit = static_cast<std::uint32_t>(limit / classes * cc);
    tb.clsHigh.resize(256);
    for (unsigned c = 0; c < 256; ++c)
        tb.clsHigh[c] = static_cast<std::uint32_t>(cls[c]) * classes;
}
