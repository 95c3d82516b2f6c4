// Parsing: the pattern text becomes a chain of steps over byte sets, with the
// facts the searches use (anchors, first bytes, a plain literal).
#include "core/regex/RegexProgram.h"

#include <algorithm>
#include <utility>

using namespace di::detail::regex;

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
    firstSparse = !emptyMatch && !first.has(' ');
    for (unsigned c = 'a'; c <= 'z'; ++c)
        firstSparse = firstSparse && !first.has(c);
    firstRanges.of(first);

    // Single bytes among the steps that begin the chain and match once.
    if (!emptyMatch) {
        std::vector<std::pair<unsigned, unsigned char>> fixed; // offset, byte
        unsigned offset = 0;
        for (const Step& st : steps) {
            if (st.rep != Rep::One)
                break;
            if (sets[st.set].count() == 1)
                fixed.emplace_back(offset, static_cast<unsigned char>(sets[st.set].lowest()));
            ++offset;
        }
        if (fixed.size() >= 2) {
            const auto rarer = [](const std::pair<unsigned, unsigned char>& x,
                                  const std::pair<unsigned, unsigned char>& y) {
                return Commonness(x.second) < Commonness(y.second);
            };
            std::stable_sort(fixed.begin(), fixed.end(), rarer);
            const unsigned a = fixed[0].first < fixed[1].first ? 0 : 1;
            fixedPair = true;
            fixedAt[0] = fixed[a].first;
            fixedByte[0] = fixed[a].second;
            fixedAt[1] = fixed[1 - a].first;
            fixedByte[1] = fixed[1 - a].second;
        }
    }

    // A chain of single bytes, neither anchored, is searched as plain text.
    if (!anchorBegin && !anchorEnd) {
        for (const Step& st : steps) {
            if (st.rep != Rep::One || sets[st.set].count() != 1) {
                plain.clear();
                break;
            }
            plain.push_back(static_cast<char>(sets[st.set].lowest()));
        }
        const auto commonness = [this](unsigned i) {
            return Commonness(static_cast<unsigned char>(plain[i]));
        };
        unsigned a = 0;
        for (unsigned i = 1; i < plain.size(); ++i)
            if (commonness(i) < commonness(a))
                a = i;
        unsigned b = a == 0 ? 1 : 0;
        for (unsigned i = 0; i < plain.size(); ++i)
            if (i != a && commonness(i) < commonness(b))
                b = i;
        rareAt[0] = a < b ? a : b;
        rareAt[1] = a < b ? b : a;
    }

    if (steps.size() <= kMaxSmallSteps)
        prepareSmall();
}
