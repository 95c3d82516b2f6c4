// Fuzz target: the pattern engine with a random pattern (the first line) and
// a random text (the rest). Every answer must lie inside the text, agree
// between the engine's entry points and copies, and, for small inputs,
// equal what a plain backtracking matcher finds: the leftmost match, and at
// that position the one found by taking the longest runs first.
#include "FuzzInput.h"

#include "di/RWCRegexp.h"
#include "di/RWCString.h"

#include <bitset>
#include <string>
#include <vector>

namespace {

// The pattern language, read into atoms for the reference matcher.
struct Atom {
    std::bitset<256> set;
    char quant = 0; // 0, '*', '+' or '?'
};

struct Pattern {
    bool ok = true;
    bool anchorBegin = false;
    bool anchorEnd = false;
    std::vector<Atom> atoms;
};

Pattern Read(const RWCString& text) {
    Pattern p;
    const unsigned n = text.length();
    auto byte = [&](unsigned i) { return static_cast<unsigned char>(text[i]); };
    unsigned i = 0;
    if (n > 0 && byte(0) == '^') {
        p.anchorBegin = true;
        i = 1;
    }
    while (i < n) {
        const unsigned char c = byte(i);
        if (c == '$' && i + 1 == n) {
            p.anchorEnd = true;
            break;
        }
        if (c == '*' || c == '+' || c == '?') {
            if (p.atoms.empty() || p.atoms.back().quant) {
                p.ok = false;
                return p;
            }
            p.atoms.back().quant = static_cast<char>(c);
            ++i;
            continue;
        }
        Atom a;
        if (c == '\\') {
            if (i + 1 == n) {
                p.ok = false;
                return p;
            }
            a.set.set(byte(i + 1));
            i += 2;
        } else if (c == '.') {
            a.set.set();
            ++i;
        } else if (c == '[') {
            ++i;
            bool negate = false;
            if (i < n && byte(i) == '^') {
                negate = true;
                ++i;
            }
            auto member = [&](unsigned& out) {
                if (i < n && byte(i) == '\\')
                    ++i;
                if (i >= n)
                    return false;
                out = byte(i++);
                return true;
            };
            for (bool first = true;; first = false) {
                if (i >= n) {
                    p.ok = false;
                    return p;
                }
                if (byte(i) == ']' && !first) {
                    ++i;
                    break;
                }
                unsigned lo = 0, hi = 0;
                if (!member(lo)) {
                    p.ok = false;
                    return p;
                }
                hi = lo;
                if (i + 1 < n && byte(i) == '-' && byte(i + 1) != ']') {
                    ++i;
                    if (!member(hi) || hi < lo) {
                        p.ok = false;
                        return p;
                    }
                }
                for (unsigned b = lo; b <= hi; ++b)
                    a.set.set(b);
            }
            if (negate)
                a.set.flip();
        } else {
            a.set.set(c);
            ++i;
        }
        p.atoms.push_back(a);
    }
    return p;
}

// Backtracking, longest runs first. budget bounds the work: when it runs
// out the comparison is given up (returns -2).
long MatchHere(const Pattern& p, unsigned k, const RWCString& t, unsigned pos, long& budget) {
    if (--budget < 0)
        return -2;
    if (k == p.atoms.size())
        return !p.anchorEnd || pos == t.length() ? static_cast<long>(pos) : -1;
    const Atom& a = p.atoms[k];
    auto fits = [&](unsigned at) {
        return at < t.length() && a.set.test(static_cast<unsigned char>(t[at]));
    };
    unsigned most = 0;
    const unsigned limit = a.quant == '*' || a.quant == '+' ? t.length() : 1;
    while (most < limit && fits(pos + most))
        ++most;
    const unsigned least = a.quant == '*' || a.quant == '?' ? 0 : 1;
    for (unsigned r = most + 1; r-- > least;) {
        const long end = MatchHere(p, k + 1, t, pos + r, budget);
        if (end != -1)
            return end;
    }
    return -1;
}

// The reference answer from start: position and length, or RW_NPOS; false
// when the budget ran out.
bool Reference(const Pattern& p, const RWCString& t, unsigned start, unsigned& pos, unsigned& len) {
    pos = RW_NPOS;
    len = 0;
    if (start > t.length())
        return true;
    long budget = 200000;
    for (unsigned q = start; q <= t.length(); ++q) {
        if (p.anchorBegin && q != 0)
            break;
        const long end = MatchHere(p, 0, t, q, budget);
        if (end == -2)
            return false;
        if (end >= 0) {
            pos = q;
            len = static_cast<unsigned>(end) - q;
            return true;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<RWCString> lines = difuzz::Lines(data, size);
    const RWCString pattern = difuzz::Line(lines, 0);
    const RWCString text(
        reinterpret_cast<const char*>(data) + pattern.length() + (lines.size() > 1 ? 1 : 0),
        static_cast<unsigned>(size - pattern.length() - (lines.size() > 1 ? 1 : 0)));
    const RWCRegexp re(pattern);
    const RWCRegexp copy(re);
    const Pattern model = Read(pattern);
    const bool compiled = re.status() == RWCRegexp::OK;
    DIFUZZ_CHECK(copy.status() == re.status(), difuzz::Shown(pattern));
    if (re.status() != RWCRegexp::TOOLONG)
        DIFUZZ_CHECK(compiled == model.ok, difuzz::Shown(pattern));

    const bool small = pattern.length() <= 24 && text.length() <= 64;
    // The pattern anchored at its start, run at each place of texts short
    // enough for that (a pattern anchored already has nothing to compare).
    const bool anchorable =
        compiled && text.length() <= 256 && (pattern.length() == 0 || pattern(0) != '^');
    const RWCRegexp anchoredAlone(anchorable ? RWCString("^") + pattern : RWCString("\\"));
    const unsigned lastStart = small ? text.length() + 1 : 2;
    for (unsigned start = 0; start <= lastStart; ++start) {
        unsigned len = 12345;
        const unsigned pos = re.index(text, &len, start);
        const std::string where =
            difuzz::Shown(pattern) + " / " + difuzz::Shown(text) + " from " + std::to_string(start);
        if (pos == RW_NPOS) {
            DIFUZZ_CHECK(len == 0, where);
        } else {
            DIFUZZ_CHECK(compiled, where);
            DIFUZZ_CHECK(pos >= start && pos <= text.length(), where);
            DIFUZZ_CHECK(len <= text.length() - pos, where);
        }
        unsigned len2 = 0;
        DIFUZZ_CHECK(copy.index(text.data(), text.length(), &len2, start) == pos && len2 == len,
                     where);
        DIFUZZ_CHECK(text.index(re, start) == pos, where);
        if (small && compiled) {
            unsigned refPos = 0, refLen = 0;
            if (Reference(model, text, start, refPos, refLen)) {
                DIFUZZ_CHECK(pos == refPos, where + " engine " + std::to_string(pos) +
                                                " reference " + std::to_string(refPos));
                DIFUZZ_CHECK(len == refLen, where + " engine length " + std::to_string(len) +
                                                " reference " + std::to_string(refLen));
            }
        }
        // The searches (skips, tabulated, two-byte and built-while-searching
        // automata, the state-set simulation) against the anchored run alone:
        // the leftmost match starts at the first place where the pattern
        // anchored there matches, with that run's length.
        if (anchoredAlone.status() == RWCRegexp::OK && start <= text.length()) {
            unsigned wantPos = RW_NPOS, wantLen = 0;
            for (unsigned p = start; p <= text.length() && wantPos == RW_NPOS; ++p) {
                unsigned l = 0;
                if (anchoredAlone.index(text.data() + p, text.length() - p, &l, 0) == 0) {
                    wantPos = p;
                    wantLen = l;
                }
            }
            DIFUZZ_CHECK(pos == wantPos && len == (pos == RW_NPOS ? 0 : wantLen),
                         where + " search " + std::to_string(pos) + "+" + std::to_string(len) +
                             " anchored " + std::to_string(wantPos) + "+" +
                             std::to_string(wantLen));
        }
    }
    return 0;
}
