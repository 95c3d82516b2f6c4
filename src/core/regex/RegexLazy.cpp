// The searching automaton built while the search runs (RE2's way), for
// chains of up to 63 steps whose automaton is too big to tabulate at compile
// time: each state is a set of chain states, added when the text first leads
// to it, its transitions filled in as they are taken. The cache is the
// search's own (index() stays safe on one object from many threads), bounded
// by kMaxLazyCells: full, it is emptied and the search goes on; full again
// too soon, the search hands over to the state-set simulation.
#include "core/regex/RegexProgram.h"

#include <unordered_map>

using namespace di::detail::regex;

// As matchRegion: Found with from the last place before the first match end
// where no thread was alive; None when nothing matches at or after start;
// GaveUp with from a place no match starts before, for the simulation.
RWCRegexp::Program::Lazy RWCRegexp::Program::LazyRegion(const unsigned char* t, unsigned n,
                                                        unsigned start, unsigned& from) const {
    constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    // next[row * classes + k]: the successor's row offset times two, plus 1
    // when it accepts; kUnknown until taken once.
    std::vector<std::uint32_t> next;
    std::vector<std::uint64_t> rowSets; // each row's set of chain states
    std::unordered_map<std::uint64_t, std::uint32_t> rows;
    const auto add = [&](std::uint64_t set) {
        const auto offset = static_cast<std::uint32_t>(rowSets.size() * classes);
        rowSets.push_back(set);
        next.resize(next.size() + classes, kUnknown);
        rows.emplace(set, offset);
        return offset;
    };
    const auto reset = [&] {
        next.clear();
        rowSets.clear();
        rows.clear();
        add(0); // row 0: no thread alive
    };
    reset();

    std::uint32_t s = 0;
    unsigned p = start;
    unsigned region = p;
    unsigned flushedAt = p;
    bool flushed = false;
    while (p < n) {
        const unsigned k = cls[t[p]];
        std::uint32_t e = next[s + k];
        if (e == kUnknown) {
            const std::uint64_t to = fwd.Next(rowSets[s / classes] | fwd.init, k);
            std::uint32_t offset;
            const auto found = rows.find(to);
            if (found != rows.end()) {
                offset = found->second;
            } else {
                if ((rowSets.size() + 1) * classes > kMaxLazyCells) {
                    if (flushed && p - flushedAt < 10 * rowSets.size()) {
                        from = region;
                        return Lazy::GaveUp;
                    }
                    const std::uint64_t current = rowSets[s / classes];
                    reset();
                    s = current == 0 ? 0 : add(current);
                    flushedAt = p;
                    flushed = true;
                    continue; // this byte again, in the emptied cache
                }
                offset = add(to);
            }
            e = offset * 2 + ((to & fwd.match) != 0 ? 1 : 0);
            next[s + k] = e;
        }
        ++p;
        s = e / 2;
        if (s == 0) {
            region = p;
        } else if (e & 1) {
            from = region;
            return Lazy::Found;
        }
    }
    return Lazy::None;
}
