// Compiling: a chain of at most 63 steps gets its 64-bit state machine and,
// where the reachable state sets are few, tabulated automata over byte classes.
#include "core/regex/RegexProgram.h"

#include <unordered_map>

using namespace di::detail::regex;

namespace {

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
            clsByte[classes] = static_cast<unsigned char>(c);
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
        buildPairs();
    }
}

// The searching automaton two bytes a step, for texts where match starts are
// common and it runs byte after byte: half the dependent loads.
void RWCRegexp::Program::buildPairs() {
    if (!searchDfa.ok())
        return;
    const std::size_t rows = searchDfa.next.size() / classes;
    const std::size_t cc = static_cast<std::size_t>(classes) * classes;
    if (rows * cc > kMaxPairCells)
        return;
    const std::uint32_t* next = searchDfa.next.data();
    const std::uint32_t limit = searchDfa.limit;
    pairNext.assign(rows * cc, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (unsigned a = 0; a < classes; ++a) {
            const std::uint32_t mid = next[r * classes + a];
            for (unsigned b = 0; b < classes; ++b) {
                const std::uint32_t to = next[mid + b];
                // A match ending between the two bytes: 1, which the search
                // takes for an accepting row and leaves to its single steps.
                pairNext[r * cc + a * classes + b] =
                    mid != 0 && mid < limit ? 1 : static_cast<std::uint32_t>(to / classes * cc);
            }
        }
    pairLimit = static_cast<std::uint32_t>(limit / classes * cc);
    for (unsigned c = 0; c < 256; ++c)
        clsHigh[c] = static_cast<std::uint32_t>(cls[c]) * classes;
}
