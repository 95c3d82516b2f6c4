// Scanning: skipping to the places where a match can begin (by first bytes,
// a byte pair, the fixed pair), a word or a vector register at a time, and
// finding plain literals forwards and backwards.
#include "core/regex/RegexProgram.h"

#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace di::detail::regex;

namespace {

#if defined(__SSE2__)
// Sixteen bytes from at, or with Half eight (the rest zero).
template <bool Half> __m128i Load(const unsigned char* at) {
    if constexpr (Half)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
using Whole = std::false_type;
using Half = std::true_type;
#endif

// The first of the places p..last that fits, or RW_NPOS (p <= last).
// fits(Whole{}, at) answers for the sixteen places from at as a mask (bit k:
// place at + k), fits(Half{}, at) for eight, reading no further than the
// last of those places reads, which is inside the text up to last;
// fitsOne(q) answers for place q alone. Whole blocks go first, two at a
// time; the places left are one more block ending at last, with the places
// before p masked off, or, with fewer than 16 places, half blocks the same
// way, so a short text costs a block or two, not a loop per place.
template <class Fits, class FitsOne>
unsigned FirstPlace([[maybe_unused]] const unsigned char* t, unsigned p, unsigned last,
                    [[maybe_unused]] Fits fits, FitsOne fitsOne) {
#if defined(__SSE2__)
    const auto first = [p](unsigned mask) {
        return mask != 0 ? p + static_cast<unsigned>(__builtin_ctz(mask)) : RW_NPOS;
    };
    if (last >= 15) {
        while (p <= last && last - p >= 31) {
            const unsigned mask = fits(Whole{}, t + p) | (fits(Whole{}, t + p + 16) << 16);
            if (mask != 0)
                return p + static_cast<unsigned>(__builtin_ctz(mask));
            p += 32;
        }
        if (p > last)
            return RW_NPOS;
        if (last - p >= 15) {
            if (const unsigned mask = fits(Whole{}, t + p))
                return p + static_cast<unsigned>(__builtin_ctz(mask));
            p += 16;
            if (p > last)
                return RW_NPOS;
        }
        const unsigned base = last - 15;
        return first(fits(Whole{}, t + base) >> (p - base));
    }
    if (last >= 7) {
        if (last - p >= 7) {
            if (const unsigned mask = fits(Half{}, t + p) & 0xFF)
                return p + static_cast<unsigned>(__builtin_ctz(mask));
            p += 8;
            if (p > last)
                return RW_NPOS;
        }
        const unsigned base = last - 7;
        return first((fits(Half{}, t + base) & 0xFF) >> (p - base));
    }
#endif
    for (; p <= last; ++p)
        if (fitsOne(p))
            return p;
    return RW_NPOS;
}

// ScanRanges for k ranges, k a constant so the tests unroll.
template <unsigned K>
unsigned ScanRangesOf(const Ranges& ranges, const unsigned char* t, unsigned p, unsigned n) {
#if defined(__SSE2__)
    __m128i lo[K], width[K];
    for (unsigned i = 0; i < K; ++i) {
        lo[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.los[i]));
        width[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(ranges.widths[i]));
    }
    // x - lo <= hi - lo, unsigned, is x in lo..hi: min(d, w) == d.
    const auto fits = [&](auto half, const unsigned char* at) {
        const __m128i x = Load<decltype(half)::value>(at);
        __m128i any = _mm_setzero_si128();
        for (unsigned i = 0; i < K; ++i) {
            const __m128i d = _mm_sub_epi8(x, lo[i]);
            any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_min_epu8(d, width[i]), d));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(any));
    };
#else
    const auto fits = [](auto, const unsigned char*) { return 0u; };
#endif
    const auto fitsOne = [&](unsigned q) {
        for (unsigned i = 0; i < K; ++i)
            if (static_cast<unsigned char>(t[q] - ranges.lo[i]) <=
                static_cast<unsigned char>(ranges.hi[i] - ranges.lo[i]))
                return true;
        return false;
    };
    const unsigned q = FirstPlace(t, p, n - 1, fits, fitsOne);
    return q == RW_NPOS ? n : q;
}

} // namespace

// Skip (RegexProgram.h) goes to the first position at or after p whose byte
// can begin a match (and, where second applies, whose next byte can follow
// it; where fixedPair does, with both fixed bytes in place), or n. A thread
// from a position passed over would die within its first few bytes without
// matching, so skipping it changes no match and no later state that leads
// to one.

// The skip to firstByte: memchr (the C library's, the fastest scan there
// is) while the byte is rare; where it comes often without a fitting second
// byte, the pair scan takes over.
unsigned RWCRegexp::Program::SkipToByte(const unsigned char* t, unsigned p, unsigned n) const {
    const unsigned from = p;
    unsigned misses = 0;
    for (;;) {
        const void* q = std::memchr(t + p, firstByte, n - p);
        if (!q)
            return n;
        p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t);
        if (!pairs || (p + 1 < n && second.Has(t[p + 1])))
            return p;
        if (++p >= n)
            return n;
        if (secondByte >= 0 && p - from < ++misses * 128)
            return SkipToPair(t, p, n);
    }
}

unsigned di::detail::regex::ScanRanges(const Ranges& ranges, const unsigned char* t, unsigned p,
                                       unsigned n) {
    if (p >= n)
        return n;
    switch (ranges.count) {
    case 1:
        return ScanRangesOf<1>(ranges, t, p, n);
    case 2:
        return ScanRangesOf<2>(ranges, t, p, n);
    case 3:
        return ScanRangesOf<3>(ranges, t, p, n);
    default:
        return ScanRangesOf<4>(ranges, t, p, n);
    }
}

bool RWCRegexp::Program::RequiredAbsent(const unsigned char* t, unsigned p, unsigned n) const {
    if (requiredWith.count == 0)
        return di::detail::regex::ScanRanges(required, t, p, n) == n;
    if (n < 2 || p > n - 2)
        return true;
    const Ranges& a = requiredWithAfter ? required : requiredWith; // the earlier byte's set
    const Ranges& b = requiredWithAfter ? requiredWith : required;
    const auto in = [](const Ranges& r, unsigned char c) {
        for (unsigned i = 0; i < r.count; ++i)
            if (static_cast<unsigned char>(c - r.lo[i]) <=
                static_cast<unsigned char>(r.hi[i] - r.lo[i]))
                return true;
        return false;
    };
    const auto fitsOne = [&](unsigned q) { return in(a, t[q]) && in(b, t[q + 1]); };
#if defined(__SSE2__)
    const auto inAll = [](const Ranges& r, __m128i x) {
        __m128i any = _mm_setzero_si128();
        for (unsigned i = 0; i < r.count; ++i) {
            const __m128i d =
                _mm_sub_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(r.los[i])));
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(r.widths[i]));
            any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_min_epu8(d, w), d));
        }
        return any;
    };
    const auto fits = [&](auto half, const unsigned char* at) {
        const __m128i x = Load<decltype(half)::value>(at);
        const __m128i y = Load<decltype(half)::value>(at + 1);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(inAll(a, x), inAll(b, y))));
    };
#else
    const auto fits = [](auto, const unsigned char*) { return 0u; };
#endif
    return FirstPlace(t, p, n - 2, fits, fitsOne) == RW_NPOS;
}

// The first position at or after p holding firstByte then secondByte, or n.
// Sixteen positions at a time: a word whose bytes are zero exactly where both
// bytes are there, tested for a zero byte, so a text with many first bytes
// alone ("$ ", "$x") costs no more than one without.
unsigned RWCRegexp::Program::SkipToPair(const unsigned char* t, unsigned p, unsigned n) const {
    if (n < 2 || p > n - 2)
        return n;
    const auto fitsOne = [&](unsigned q) { return t[q] == firstByte && t[q + 1] == secondByte; };
#if defined(__SSE2__)
    const __m128i firsts = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[0]));
    const __m128i seconds = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[1]));
    const auto fits = [&](auto half, const unsigned char* at) {
        const __m128i x = Load<decltype(half)::value>(at);
        const __m128i y = Load<decltype(half)::value>(at + 1);
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(x, firsts), _mm_cmpeq_epi8(y, seconds))));
    };
    const unsigned q = FirstPlace(t, p, n - 2, fits, fitsOne);
    return q == RW_NPOS ? n : q;
#else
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
    while (n - p >= 17 && !(pairsIn(p) | pairsIn(p + 8)))
        p += 16;
    for (; p + 1 < n; ++p)
        if (fitsOne(p))
            return p;
    return n;
#endif
}

// The first position at or after p where fixedByte[0] and fixedByte[1]
// stand at their offsets (each or-ed with its fold), or n. Where the rarer
// of the two is rare indeed and not folded, memchr looks for it, until it
// comes often (more than once in 128 bytes); then, or from the start, 32
// places at a time are tested for both.
unsigned RWCRegexp::Program::SkipToFixed(const unsigned char* t, unsigned p, unsigned n) const {
    const unsigned i = fixedAt[0], j = fixedAt[1];
    const unsigned char a = fixedByte[0], b = fixedByte[1];
    const unsigned char fa = fixedFold[0], fb = fixedFold[1];
    if (n <= j || p >= n - j)
        return n;                    // too short for a match
    const unsigned last = n - 1 - j; // the last place a match can begin
    if (fixedMemchr) {
        const unsigned k = fixedAt[fixedRareK], other = fixedAt[1 - fixedRareK];
        const unsigned char want = fixedWant, fold = fixedWantFold;
        const unsigned from = p;
        unsigned misses = 0;
        while (p <= last) {
            const void* q = std::memchr(t + p + k, fixedRare, last + 1 - p);
            if (!q)
                return n;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t) - k;
            if ((t[p + other] | fold) == want)
                return p;
            ++p;
            if (p - from < ++misses * 128)
                break;
        }
    }
    if (p > last)
        return n;
    const auto fitsOne = [&](unsigned q) { return (t[q + i] | fa) == a && (t[q + j] | fb) == b; };
#if defined(__SSE2__)
    const __m128i as = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[0]));
    const __m128i bs = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[1]));
    const __m128i fas = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[2]));
    const __m128i fbs = _mm_load_si128(reinterpret_cast<const __m128i*>(skipBytes[3]));
    const auto fits = [&](auto half, const unsigned char* at) {
        const __m128i x = Load<decltype(half)::value>(at + i);
        const __m128i y = Load<decltype(half)::value>(at + j);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(_mm_or_si128(x, fas), as), _mm_cmpeq_epi8(_mm_or_si128(y, fbs), bs))));
    };
#else
    const auto fits = [](auto, const unsigned char*) { return 0u; };
#endif
    const unsigned q = FirstPlace(t, p, last, fits, fitsOne);
    return q == RW_NPOS ? n : q;
}

// The first occurrence of plain at or after start: its only match there is
// the whole of it, so no automaton need run.
unsigned RWCRegexp::Program::FindPlain(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    const unsigned m = static_cast<unsigned>(plain.size());
    const unsigned char* const lit = reinterpret_cast<const unsigned char*>(plain.data());
    if (leadingDotStar) {
        // The match begins at start when the literal is anywhere after it,
        // and ends after its last occurrence. Where its rarest byte is rare
        // indeed, memchr settles first whether it is there at all, so a
        // text without it is read once at memchr's pace.
        if (start > n || n - start < m)
            return RW_NPOS;
        const unsigned k = plainAid.rareAt;
        if (plainAid.rare && !std::memchr(t + start + k, lit[k], n - start - m + 1))
            return RW_NPOS;
        const unsigned q =
            di::detail::regex::FindLastLiteral(t, n, start, lit, m, rareAt[0], rareAt[1]);
        if (q == RW_NPOS)
            return RW_NPOS;
        len = q + m - start;
        return start;
    }
    const unsigned q =
        di::detail::regex::FindLiteral(t, n, start, lit, m, rareAt[0], rareAt[1], plainAid);
    if (q != RW_NPOS)
        len = m;
    return q;
}

namespace {

// The first occurrence of lit at or after p by Knuth, Morris and Pratt: for
// texts where the rare-byte scan finds places that fit and then fail so
// often that comparing them all would no longer be linear; with lastOne,
// the last occurrence instead.
unsigned FindByPrefixTable(const unsigned char* t, unsigned n, unsigned p, const unsigned char* lit,
                           unsigned m, bool lastOne = false) {
    std::vector<unsigned> back(m, 0); // the longest proper border of lit[0..k]
    for (unsigned k = 1, b = 0; k < m; ++k) {
        while (b > 0 && lit[k] != lit[b])
            b = back[b - 1];
        if (lit[k] == lit[b])
            ++b;
        back[k] = b;
    }
    unsigned found = RW_NPOS;
    for (unsigned matched = 0; p < n; ++p) {
        while (matched > 0 && t[p] != lit[matched])
            matched = back[matched - 1];
        if (t[p] == lit[matched] && ++matched == m) {
            found = p + 1 - m;
            if (!lastOne)
                return found;
            matched = back[m - 1];
        }
    }
    return found;
}

// Where lit is one byte c m times: each run of c is measured once, and the
// first as long as lit holds it.
unsigned FindRun(const unsigned char* t, unsigned n, unsigned p, unsigned char c, unsigned m) {
    while (p < n) {
        const void* q = std::memchr(t + p, c, n - p);
        if (!q)
            return RW_NPOS;
        p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t);
        unsigned r = 1;
        while (r < m && p + r < n && t[p + r] == c)
            ++r;
        if (r == m)
            return p;
        p += r + 1; // t[p + r] is not c
    }
    return RW_NPOS;
}

} // namespace

// Where the rarest byte of lit is rare indeed, memchr finds it; else sixteen
// places at a time are tested for both rare bytes at their offsets, and only
// where both fit is the rest compared. Once the compares cost more than
// twice the bytes passed (and a little), the prefix table takes the rest.
unsigned di::detail::regex::FindLiteral(const unsigned char* t, unsigned n, unsigned start,
                                        const unsigned char* lit, unsigned m, unsigned i,
                                        unsigned j, const LiteralAid& aid) {
    if (start > n || n - start < m)
        return RW_NPOS;
    if (m == 1) {
        const void* q = std::memchr(t + start, lit[0], n - start);
        return q ? static_cast<unsigned>(static_cast<const unsigned char*>(q) - t) : RW_NPOS;
    }
    if (lit[i] == lit[j])
        return FindRun(t, n, start, lit[0], m); // only one byte has two distinct places
    const unsigned last = n - m;                // the last place a match can begin
    std::size_t spent = 0;
    bool tooCostly = false;
    const auto at = [&](unsigned p) {
        spent += m;
        tooCostly = spent > 2 * static_cast<std::size_t>(p - start) + 256;
#if defined(__SSE2__)
        if (m <= 16 && n - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
            const __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(aid.head));
            const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, h)));
            const unsigned want = m == 16 ? 0xFFFFu : (1u << m) - 1;
            return (same & want) == want;
        }
#endif
        return std::memcmp(t + p, lit, m) == 0;
    };
    const unsigned char a = lit[i], b = lit[j];
    unsigned p = start;
    if (aid.rare) {
        const unsigned k = aid.rareAt;
        while (p <= last && !tooCostly) {
            const void* q = std::memchr(t + p + k, lit[k], last + 1 - p);
            if (!q)
                return RW_NPOS;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t) - k;
            if (at(p))
                return p;
            ++p;
        }
        return p > last ? RW_NPOS : FindByPrefixTable(t, n, p, lit, m);
    }
    const auto fitsOne = [&](unsigned q) { return t[q + i] == a && t[q + j] == b; };
#if defined(__SSE2__)
    const __m128i as = _mm_load_si128(reinterpret_cast<const __m128i*>(aid.as));
    const __m128i bs = _mm_load_si128(reinterpret_cast<const __m128i*>(aid.bs));
    const auto fits = [&](auto half, const unsigned char* from) {
        const __m128i x = Load<decltype(half)::value>(from + i);
        const __m128i y = Load<decltype(half)::value>(from + j);
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, as), _mm_cmpeq_epi8(y, bs))));
    };
#else
    const auto fits = [](auto, const unsigned char*) { return 0u; };
#endif
    while (p <= last && !tooCostly) {
        const unsigned q = FirstPlace(t, p, last, fits, fitsOne);
        if (q == RW_NPOS)
            return RW_NPOS;
        if (at(q))
            return q;
        p = q + 1;
    }
    return p > last ? RW_NPOS : FindByPrefixTable(t, n, p, lit, m);
}

// The last occurrence of lit at or after start, by the same pair test run
// from the end (a run of one byte measured once, backwards); once the
// compares cost too much, the forward search from each occurrence on.
unsigned di::detail::regex::FindLastLiteral(const unsigned char* t, unsigned n, unsigned start,
                                            const unsigned char* lit, unsigned m, unsigned i,
                                            unsigned j) {
    if (start > n || n - start < m)
        return RW_NPOS;
    if (m > 1 && lit[i] == lit[j]) {
        for (unsigned e = n; e > start;) { // e: one past a place to look back from
            --e;
            if (t[e] != lit[0])
                continue;
            unsigned s = e;
            while (s > start && e + 1 - s < m && t[s - 1] == lit[0])
                --s;
            if (e + 1 - s == m)
                return s;
            e = s; // t[s - 1] is not the byte, or s is start
        }
        return RW_NPOS;
    }
    const unsigned char a = lit[i], b = lit[j];
    std::size_t spent = 0;
    unsigned p = n - m + 1; // places below p are left to look at
    const auto at = [&](unsigned q) {
        spent += m;
        return std::memcmp(t + q, lit, m) == 0;
    };
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi8(static_cast<char>(a));
    const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
    while (p - start >= 16 && spent <= 2 * static_cast<std::size_t>(n - p) + 256) {
        const unsigned base = p - 16;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + j));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, as), _mm_cmpeq_epi8(y, bs))));
        while (mask != 0) {
            const unsigned k = 31u - static_cast<unsigned>(__builtin_clz(mask));
            if (at(base + k))
                return base + k;
            mask &= ~(1u << k);
        }
        p = base;
    }
#endif
    while (p > start && spent <= 2 * static_cast<std::size_t>(n - p) + 256) {
        --p;
        if (t[p + i] == a && t[p + j] == b && at(p))
            return p;
    }
    if (p == start)
        return RW_NPOS;
    // Too many places fit and failed: one pass of the prefix table forwards
    // over the rest, keeping the last occurrence.
    return FindByPrefixTable(t, p - 1 + m, start, lit, m, true);
}
