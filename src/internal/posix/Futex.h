// Futex waits and wakes on 32-bit words, shared between processes (the
// words live in MAP_SHARED memory) unless said private, and the end of a
// bounded wait on CLOCK_MONOTONIC.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <time.h>

namespace di::detail {

constexpr unsigned long kInfinite = 0xFFFFFFFFul;

/// The end of a wait of timeout ms (kInfinite: none), on CLOCK_MONOTONIC.
class MonotonicDeadline {
public:
    explicit MonotonicDeadline(unsigned long timeout) noexcept;
    bool Infinite() const noexcept { return infinite_; }
    bool Passed() const noexcept;
    /// The end itself (for absolute waits); meaningless when Infinite().
    const timespec& End() const noexcept { return end_; }
    /// The sooner of the end and slice ms from now.
    timespec Capped(unsigned long slice) const noexcept;
    /// What is left in ms, rounded up (kInfinite for none), capped at cap.
    int RemainingMs(int cap) const noexcept;

private:
    bool infinite_;
    timespec end_{};
};

/// The current CLOCK_MONOTONIC time plus ms.
timespec MonotonicAfter(unsigned long ms) noexcept;

/// One word of a vectored wait.
struct FutexWord {
    std::atomic<std::uint32_t>* word;
    std::uint32_t expected;
    bool privateWord;
};

/// Sleeps while every word holds its expected value, until one is woken or
/// until the absolute CLOCK_MONOTONIC time (null: no limit). Returns 0 when
/// woken or when a word no longer held its value, ETIMEDOUT, EINTR, or
/// another errno; the caller looks at its objects and its time again in
/// every case. Uses FUTEX_WAITV; where the kernel lacks it, sleeps on
/// the first word only, for at most 10 ms at a time.
int FutexWaitAny(const FutexWord* words, std::size_t count, const timespec* until) noexcept;

/// Wakes up to count sleepers of the word.
void FutexWake(std::atomic<std::uint32_t>* word, int count, bool privateWord) noexcept;

/// The generation words of events and semaphores: the low 31 bits count
/// changes, the top bit says that someone may sleep on the word.
constexpr std::uint32_t kSleepersBit = 0x80000000u;
constexpr std::uint32_t kGenerationMask = 0x7FFFFFFFu;

/// A change: the next generation, and a wake for every sleeper when the
/// sleepers bit was set (the bit is cleared; sleepers set it again).
void BumpGeneration(std::atomic<std::uint32_t>& word, bool privateWord) noexcept;
/// Before sleeping on a generation word: sets the sleepers bit and the value
/// the sleep expects, unless the generation moved on since generation was
/// read (false: try again first).
bool ArmGeneration(std::atomic<std::uint32_t>& word, std::uint32_t generation,
                   std::uint32_t& expected) noexcept;

} // namespace di::detail
