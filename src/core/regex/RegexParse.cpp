// Parsing: the pattern text becomes a chain of steps over byte sets
// (Parse, ReadClass), then the facts the searches use are read off the
// chain, one stage each (Analyse): the bytes that begin a match, the fixed
// pair, the required set, the plain literal.
#include "core/regex/RegexProgram.h"

#include <algorithm>
#include <utility>

using namespace di::detail::regex;

namespace {

// A letter spelled in both cases, as a set: its lower-case byte, else 0.
unsigned char FoldedLetter(const ByteSet& set) {
    if (set.Count() != 2)
        return 0;
    const unsigned c = set.Lowest();
    if (c < 'A' || c > 'Z' || !set.Has(c | 0x20))
        return 0;
    return static_cast<unsigned char>(c | 0x20);
}

} // namespace

// Reads the pattern into sets and steps; false (status set) when it is
// malformed or too long.
bool RWCRegexp::Program::Parse() {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const unsigned n = pattern.length();

    struct Atom {
        std::uint16_t set;
        unsigned char quant; // 0, '*', '+' or '?'
    };
    std::vector<Atom> atoms;
    atoms.reserve(n);
    std::size_t stepCount = 0;
    int literalSet[256];
    for (int& s : literalSet)
        s = -1;
    int anySet = -1;

    const auto tooLong = [&] {
        return stepCount * sizeof(Step) + sets.size() * sizeof(ByteSet) > kMaxProgramBytes;
    };
    const auto literal = [&](unsigned char c) {
        if (literalSet[c] < 0) {
            literalSet[c] = static_cast<int>(sets.size());
            sets.emplace_back();
            sets.back().Add(c);
        }
        return static_cast<std::uint16_t>(literalSet[c]);
    };
    const auto fail = [&](statVal why) {
        status = why;
        return false;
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
            if (atoms.empty() || atoms.back().quant != 0)
                return fail(ILLEGAL);
            atoms.back().quant = c;
            if (c == '+')
                ++stepCount;
            ++i;
            continue;
        }
        std::uint16_t set = 0;
        if (c == '\\') {
            if (i + 1 == n)
                return fail(ILLEGAL);
            set = literal(p[i + 1]);
            i += 2;
        } else if (c == '.') {
            if (anySet < 0) {
                anySet = static_cast<int>(sets.size());
                sets.emplace_back();
                sets.back().Invert();
            }
            set = static_cast<std::uint16_t>(anySet);
            ++i;
        } else if (c == '[') {
            ++i;
            ByteSet cs;
            if (!ReadClass(p, n, i, cs))
                return fail(ILLEGAL);
            // Classes written alike ([Ee] twice in "[Ee][Rr][Rr][Oo][Rr]")
            // share their set.
            // (looked for among the first few hundred sets only).
            const auto end = sets.size() < 512 ? sets.end() : sets.begin();
            const auto same = std::find(sets.begin(), end, cs);
            set = static_cast<std::uint16_t>(same == end ? sets.size() : same - sets.begin());
            if (same == end)
                sets.push_back(cs);
        } else {
            set = literal(c);
            ++i;
        }
        atoms.push_back({set, 0});
        ++stepCount;
        if (tooLong())
            return fail(TOOLONG);
    }
    if (tooLong())
        return fail(TOOLONG);

    if (sets.capacity() > sets.size())
        sets.shrink_to_fit();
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
    return true;
}

// Reads a bracket class from just after its '[' to just after its ']';
// false when it is malformed (unclosed, a backwards range).
bool RWCRegexp::Program::ReadClass(const unsigned char* p, unsigned n, unsigned& i, ByteSet& out) {
    bool negate = false;
    if (i < n && p[i] == '^') {
        negate = true;
        ++i;
    }
    // Reads one class member, escaped or not; false at the end.
    const auto member = [&](unsigned& c) {
        if (i < n && p[i] == '\\')
            ++i;
        if (i >= n)
            return false;
        c = p[i++];
        return true;
    };
    for (bool first = true;; first = false) {
        if (i >= n)
            return false;
        if (p[i] == ']' && !first) {
            ++i;
            break;
        }
        unsigned lo = 0;
        if (!member(lo))
            return false;
        if (i + 1 < n && p[i] == '-' && p[i + 1] != ']') {
            ++i;
            unsigned hi = 0;
            if (!member(hi) || hi < lo)
                return false;
            out.AddRange(lo, hi);
        } else {
            out.Add(lo);
        }
    }
    if (negate)
        out.Invert();
    return true;
}

void RWCRegexp::Program::Analyse() {
    FindFirstBytes();
    FindFixedPair();
    FindPlainLiteral();
    FindRequiredSet();
    // A plain literal is found by scans alone.
    if (plain.empty() && steps.size() <= kMaxSmallSteps)
        PrepareSmall();
    Choose();
}

void RWCRegexp::Program::Choose() {
    fixedLength = !steps.empty();
    for (const Step& st : steps)
        fixedLength = fixedLength && st.rep() == Rep::One;
    if (!plain.empty())
        engine = Engine::Plain;
    else if (!small)
        engine = Engine::Large;
    else if (anchorBegin)
        engine = Engine::Begin;
    else if (anchorEnd)
        engine = Engine::End;
    else if (emptyMatch)
        engine = Engine::Empty;
    else
        engine = Engine::Small;
    const auto fill = [this](unsigned k, unsigned char c) {
        for (unsigned char& b : skipBytes[k])
            b = c;
    };
    if (fixedPair) {
        const bool firstRarer = Commonness(fixedByte[0]) <= Commonness(fixedByte[1]);
        fixedRareK = firstRarer ? 0 : 1;
        fixedRare = fixedByte[fixedRareK];
        fixedWant = fixedByte[1 - fixedRareK];
        fixedWantFold = fixedFold[1 - fixedRareK];
        fixedMemchr = Rare(fixedRare) && fixedFold[fixedRareK] == 0;
        for (unsigned k = 0; k < 2; ++k) {
            fill(k, fixedByte[k]);
            fill(2 + k, fixedFold[k]);
        }
    } else if (firstByte >= 0 && secondByte >= 0) {
        fill(0, static_cast<unsigned char>(firstByte));
        fill(1, static_cast<unsigned char>(secondByte));
    }
    if (fixedPair)
        skipBy = SkipBy::Fixed;
    else if (secondByte >= 0 && !Rare(static_cast<unsigned char>(firstByte)))
        skipBy = SkipBy::Pair;
    else if (firstByte >= 0)
        skipBy = SkipBy::Byte;
    else if (firstRanges.count != 0)
        skipBy = SkipBy::Ranges;
    else
        skipBy = SkipBy::Set;
}

// The first byte of a match comes from the sets of the steps up to and
// including the first one that cannot be skipped.
void RWCRegexp::Program::FindFirstBytes() {
    emptyMatch = true;
    for (const Step& st : steps) {
        first.AddAll(sets[st.set]);
        if (st.rep() == Rep::One) {
            emptyMatch = false;
            break;
        }
    }
    if (emptyMatch) {
        first = ByteSet{};
        first.Invert();
    }
    if (first.Count() == 1)
        firstByte = static_cast<int>(first.Lowest());
    firstSparse = !emptyMatch && !first.Has(' ');
    for (unsigned c = 'a'; c <= 'z'; ++c)
        firstSparse = firstSparse && !first.Has(c);
    firstRanges.Of(first);
}

// Single bytes and letters in both cases among the steps that begin the
// chain and match once: the two rarest, or one alone where it is rare.
void RWCRegexp::Program::FindFixedPair() {
    if (emptyMatch)
        return;
    struct Fixed {
        unsigned at;
        unsigned char byte, fold;
    };
    // The two rarest, the earlier first among equals.
    Fixed best[2] = {};
    unsigned found = 0;
    const auto offer = [&](const Fixed& f) {
        if (found < 2) {
            best[found++] = f;
            if (found == 2 && Commonness(best[1].byte) < Commonness(best[0].byte))
                std::swap(best[0], best[1]);
        } else if (Commonness(f.byte) < Commonness(best[0].byte)) {
            best[1] = best[0];
            best[0] = f;
        } else if (Commonness(f.byte) < Commonness(best[1].byte)) {
            best[1] = f;
        }
    };
    unsigned offset = 0;
    for (const Step& st : steps) {
        if (st.rep() != Rep::One)
            break;
        const ByteSet& set = sets[st.set];
        if (set.Count() == 1)
            offer({offset, static_cast<unsigned char>(set.Lowest()), 0});
        else if (const unsigned char folded = FoldedLetter(set))
            offer({offset, folded, 0x20});
        ++offset;
    }
    if (found == 1 && firstByte < 0 && Rare(best[0].byte) && best[0].fold == 0)
        best[found++] = best[0]; // one rare byte: the pair is that byte twice
    if (found < 2)
        return;
    const unsigned a = best[0].at <= best[1].at ? 0 : 1;
    fixedPair = true;
    for (unsigned k = 0; k < 2; ++k) {
        const Fixed& f = best[k == 0 ? a : 1 - a];
        fixedAt[k] = f.at;
        fixedByte[k] = f.byte;
        fixedFold[k] = f.fold;
    }
}

// A step that every match passes exactly once, with a set rare in text and
// of a few ranges, for patterns whose first bytes are common: where no byte
// of it is in the text, nothing matches.
void RWCRegexp::Program::FindRequiredSet() {
    // Where the skip to first bytes or the fixed pair already reads the
    // text at its own pace, the scan would only read it twice.
    if (emptyMatch || !plain.empty() || anchorBegin || anchorEnd || firstSparse || firstByte >= 0 ||
        fixedPair)
        return;
    // A set's weight stands for how often its bytes come in text: the
    // commonness of each byte taken as a power of two, summed (up to bound).
    const auto weigh = [](const ByteSet& set, unsigned bound) {
        unsigned weight = 0;
        for (unsigned i = 0; i < 4 && weight < bound; ++i)
            for (std::uint64_t w = set.w[i]; w != 0 && weight < bound; w &= w - 1) {
                const unsigned c = i * 64 + static_cast<unsigned>(__builtin_ctzll(w));
                weight += 1u << (Commonness(static_cast<unsigned char>(c)) / 16);
            }
        return weight;
    };
    unsigned best = ~0u;
    std::size_t at = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& st = steps[k];
        if (st.rep() != Rep::One)
            continue;
        const ByteSet& set = sets[st.set];
        const unsigned bound =
            best < 257 ? best : 257; // at most a digit class, or a few rare letters
        const unsigned weight = weigh(set, bound);
        if (weight >= bound)
            continue;
        Ranges r;
        r.Of(set);
        if (r.count == 0)
            continue;
        best = weight;
        required = r;
        at = k;
    }
    if (required.count == 0) {
        // No one set is rare: two steps side by side that each match once
        // may be ("[a-z]+ing": "ng"), taking their weights as independent.
        unsigned long long bestPair = 4u << 20;
        for (std::size_t k = 0; k + 1 < steps.size(); ++k) {
            if (steps[k].rep() != Rep::One || steps[k + 1].rep() != Rep::One)
                continue;
            const ByteSet& a = sets[steps[k].set];
            const ByteSet& b = sets[steps[k + 1].set];
            const unsigned long long product =
                static_cast<unsigned long long>(weigh(a, 1u << 30)) * weigh(b, 1u << 30);
            Ranges ra, rb;
            ra.Of(a);
            rb.Of(b);
            if (product >= bestPair || ra.count == 0 || rb.count == 0)
                continue;
            bestPair = product;
            required = ra;
            requiredWith = rb;
            requiredWithAfter = true;
        }
        return;
    }
    // A step next to it that also matches once, of a few ranges: every match
    // holds the two bytes side by side, which texts that hold the set's bytes
    // elsewhere ("[a-z]+ [0-9]" in prose with digits inside words) may not.
    unsigned lightest = ~0u;
    for (const std::size_t k : {at - 1, at + 1}) {
        if (k >= steps.size() || steps[k].rep() != Rep::One)
            continue; // at - 1 wraps for the first step
        const ByteSet& set = sets[steps[k].set];
        const unsigned weight = weigh(set, lightest);
        Ranges r;
        r.Of(set);
        if (weight >= lightest || r.count == 0)
            continue;
        lightest = weight;
        requiredWith = r;
        requiredWithAfter = k > at;
    }
}

// A chain of single bytes, neither anchored, is searched as plain text; so
// is one after a leading .*, from the end.
void RWCRegexp::Program::FindPlainLiteral() {
    if (anchorBegin || anchorEnd || steps.empty())
        return;
    std::size_t from = 0;
    if (steps.size() >= 2 && steps[0].rep() == Rep::Star && sets[steps[0].set].IsAll())
        from = 1;
    for (std::size_t k = from; k < steps.size(); ++k)
        if (steps[k].rep() != Rep::One || sets[steps[k].set].Count() != 1)
            return;
    plain.reserve(steps.size() - from);
    for (std::size_t k = from; k < steps.size(); ++k)
        plain.push_back(static_cast<char>(sets[steps[k].set].Lowest()));
    leadingDotStar = from == 1;
    const auto* lit = reinterpret_cast<const unsigned char*>(plain.data());
    const auto m = static_cast<unsigned>(plain.size());
    RarestPair(lit, m, rareAt[0], rareAt[1]);
    plainAid.Of(lit, m, rareAt[0], rareAt[1]);
}

void di::detail::regex::LiteralAid::Of(const unsigned char* lit, unsigned m, unsigned i,
                                       unsigned j) {
    for (unsigned k = 0; k < 16; ++k) {
        as[k] = lit[i];
        bs[k] = lit[j];
        head[k] = k < m ? lit[k] : 0;
    }
    const bool firstRarer = Commonness(lit[i]) < Commonness(lit[j]);
    rareAt = firstRarer ? i : j;
    rare = Rare(lit[rareAt]);
}

void di::detail::regex::RarestPair(const unsigned char* lit, unsigned m, unsigned& i, unsigned& j) {
    if (m < 2) {
        i = j = 0;
        return;
    }
    unsigned a = 0;
    for (unsigned k = 1; k < m; ++k)
        if (Commonness(lit[k]) < Commonness(lit[a]))
            a = k;
    // The second rarest, a byte other than the first where there is one: a
    // pair of equal bytes fits at every place of a run of them.
    const auto worse = [&](unsigned x, unsigned y) { // x is a worse choice than y
        const bool sx = lit[x] == lit[a], sy = lit[y] == lit[a];
        return sx != sy ? sx : Commonness(lit[x]) > Commonness(lit[y]);
    };
    unsigned b = a == 0 ? 1 : 0;
    for (unsigned k = 0; k < m; ++k)
        if (k != a && worse(b, k))
            b = k;
    i = a < b ? a : b;
    j = a < b ? b : a;
}
