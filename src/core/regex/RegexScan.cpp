// Scanning: skipping to the places where a match can begin, a word or a
// vector register at a time.
#include "core/regex/RegexProgram.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace di::detail::regex;

// The first position at or after p whose byte can begin a match (and, where
// secondTbl applies, whose next byte can follow it; where fixedPair does,
// with both fixed bytes in place), or n. A thread from a position passed
// over would die within its first few bytes without matching, so skipping
// it changes no match and no later state that leads to one.
unsigned RWCRegexp::Program::skip(const unsigned char* t, unsigned p, unsigned n) const {
    if (p >= n)
        return n;
    if (fixedPair)
        return skipToFixed(t, p, n);
    if (secondByte >= 0 && !Rare(static_cast<unsigned char>(firstByte)))
        return skipToPair(t, p, n);
    if (firstByte >= 0) {
        // memchr (the C library's, the fastest scan there is) while the first
        // byte is rare; where it comes often without a fitting second byte,
        // the pair scan takes over.
        const unsigned from = p;
        unsigned misses = 0;
        for (;;) {
            const void* q = std::memchr(t + p, firstByte, n - p);
            if (!q)
                return n;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t);
            if (!pairs || (p + 1 < n && secondTbl[t[p + 1]]))
                return p;
            if (++p >= n)
                return n;
            if (secondByte >= 0 && p - from < ++misses * 128)
                return skipToPair(t, p, n);
        }
    }
    return skipToFirst(t, p, n);
}

// The first position at or after p whose byte is in firstTbl, or n; sixteen
// bytes at a time where the set is a few ranges.
unsigned RWCRegexp::Program::skipToFirst(const unsigned char* t, unsigned p, unsigned n) const {
#if defined(__SSE2__)
    if (firstRanges.count != 0) {
        __m128i lo[4], width[4];
        const unsigned k = firstRanges.count;
        for (unsigned i = 0; i < k; ++i) {
            lo[i] = _mm_set1_epi8(static_cast<char>(firstRanges.lo[i]));
            width[i] = _mm_set1_epi8(static_cast<char>(firstRanges.hi[i] - firstRanges.lo[i]));
        }
        // x - lo <= hi - lo, unsigned, is x in lo..hi: min(d, w) == d.
        while (n - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
            __m128i in = _mm_setzero_si128();
            for (unsigned i = 0; i < k; ++i) {
                const __m128i d = _mm_sub_epi8(x, lo[i]);
                in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(d, width[i]), d));
            }
            const int mask = _mm_movemask_epi8(in);
            if (mask != 0)
                return p + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
            p += 16;
        }
    }
#endif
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

// The first position at or after p where fixedByte[0] and fixedByte[1]
// stand at their offsets, or n. Where the rarer of the two is rare indeed,
// memchr looks for it, until it comes often (more than once in 128 bytes);
// then, or from the start, 32 places at a time are tested for both.
unsigned RWCRegexp::Program::skipToFixed(const unsigned char* t, unsigned p, unsigned n) const {
    const unsigned i = fixedAt[0], j = fixedAt[1];
    const unsigned char a = fixedByte[0], b = fixedByte[1];
    if (n <= j || p >= n - j)
        return n;                    // too short for a match
    const unsigned last = n - 1 - j; // the last place a match can begin
    const bool firstRarer = Commonness(a) <= Commonness(b);
    if (Rare(firstRarer ? a : b)) {
        const unsigned k = firstRarer ? i : j, other = firstRarer ? j : i;
        const unsigned char want = firstRarer ? b : a;
        const unsigned from = p;
        unsigned misses = 0;
        while (p <= last) {
            const void* q = std::memchr(t + p + k, firstRarer ? a : b, last + 1 - p);
            if (!q)
                return n;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t) - k;
            if (t[p + other] == want)
                return p;
            ++p;
            if (p - from < ++misses * 128)
                break;
        }
    }
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi8(static_cast<char>(a));
    const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
    const auto both = [&](unsigned at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + j));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, as), _mm_cmpeq_epi8(y, bs))));
    };
    while (p <= last && last + 1 - p >= 32) {
        const unsigned mask = both(p) | (both(p + 16) << 16);
        if (mask != 0)
            return p + static_cast<unsigned>(__builtin_ctz(mask));
        p += 32;
    }
#endif
    for (; p <= last; ++p)
        if (t[p + i] == a && t[p + j] == b)
            return p;
    return n;
}

// The first occurrence of plain at or after start: its only match there is
// the whole of it, so no automaton need run. Where its rarest byte is rare
// indeed, memchr finds it; else sixteen places at a time are tested for both
// rare bytes at their offsets, and only where both fit is the rest compared.
unsigned RWCRegexp::Program::findPlain(const unsigned char* t, unsigned n, unsigned start,
                                       unsigned& len) const {
    const unsigned m = static_cast<unsigned>(plain.size());
    const unsigned char* const lit = reinterpret_cast<const unsigned char*>(plain.data());
    if (n - start < m)
        return RW_NPOS;
    const unsigned last = n - m; // the last place a match can begin
    const auto at = [&](unsigned p) {
        if (std::memcmp(t + p, lit, m) != 0)
            return false;
        len = m;
        return true;
    };
    if (m == 1) {
        const void* q = std::memchr(t + start, lit[0], n - start);
        if (!q)
            return RW_NPOS;
        len = 1;
        return static_cast<unsigned>(static_cast<const unsigned char*>(q) - t);
    }
    const unsigned i = rareAt[0], j = rareAt[1];
    const unsigned char a = lit[i], b = lit[j];
    unsigned p = start;
    if (Rare(Commonness(a) < Commonness(b) ? a : b)) {
        const unsigned k = Commonness(a) < Commonness(b) ? i : j;
        while (p <= last) {
            const void* q = std::memchr(t + p + k, lit[k], last + 1 - p);
            if (!q)
                return RW_NPOS;
            p = static_cast<unsigned>(static_cast<const unsigned char*>(q) - t) - k;
            if (at(p))
                return p;
            ++p;
        }
        return RW_NPOS;
    }
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi8(static_cast<char>(a));
    const __m128i bs = _mm_set1_epi8(static_cast<char>(b));
    while (p <= last && last + 1 - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + j));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, as), _mm_cmpeq_epi8(y, bs))));
        while (mask != 0) {
            const unsigned q = p + static_cast<unsigned>(__builtin_ctz(mask));
            if (at(q))
                return q;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= last; ++p)
        if (t[p + i] == a && t[p + j] == b && at(p))
            return p;
    return RW_NPOS;
}
