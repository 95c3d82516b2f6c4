// Windows file times and seconds since 1970, both ways. A file time counts
// 100 ns ticks from 1 January 1601 UTC in two 32-bit words; the largest one
// the system takes is 2^63 - 1 ticks. Portable: plain numbers.
#pragma once

#include <cstdint>

namespace di::detail {

constexpr long long kFileTimeTicksPerSecond = 10000000;
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
/// The last second since 1970 that a file time holds.
constexpr long long kLatestFileTimeSeconds =
    0x7FFFFFFFFFFFFFFFLL / kFileTimeTicksPerSecond - kSecondsFrom1601To1970;

/// Seconds since 1970 as a file time's two words; false (and the words
/// untouched) when the time lies before 1601 or past the largest file time.
constexpr bool FileTimeFromSeconds(long long seconds, std::uint32_t& low, std::uint32_t& high) {
    if (seconds < -kSecondsFrom1601To1970 || seconds > kLatestFileTimeSeconds)
        return false;
    const unsigned long long ticks =
        static_cast<unsigned long long>(seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond;
    low = static_cast<std::uint32_t>(ticks);
    high = static_cast<std::uint32_t>(ticks >> 32);
    return true;
}

/// A file time's two words as whole seconds since 1970 (rounded down); 0
/// for the zero file time, which means "not kept".
constexpr long long SecondsFromFileTime(std::uint32_t low, std::uint32_t high) {
    const unsigned long long ticks = (static_cast<unsigned long long>(high) << 32) | low;
    if (ticks == 0)
        return 0;
    return static_cast<long long>(ticks / kFileTimeTicksPerSecond) - kSecondsFrom1601To1970;
}

} // namespace di::detail
