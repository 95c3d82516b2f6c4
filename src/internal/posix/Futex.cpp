#include "internal/posix/Futex.h"

#include <cerrno>
#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace di::detail {

namespace {

constexpr long kNanosPerSecond = 1000000000L;
constexpr unsigned long kFallbackSliceMs = 10;

timespec Now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec Add(timespec t, unsigned long ms) noexcept {
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= kNanosPerSecond) {
        t.tv_nsec -= kNanosPerSecond;
        ++t.tv_sec;
    }
    return t;
}

bool Before(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int FutexOp(bool privateWord, int op) noexcept {
    return privateWord ? (op | FUTEX_PRIVATE_FLAG) : op;
}

// One word, FUTEX_WAIT_BITSET: an absolute CLOCK_MONOTONIC time.
int WaitOne(const FutexWord& w, const timespec* until) noexcept {
    const long r = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(w.word),
                           FutexOp(w.privateWord, FUTEX_WAIT_BITSET), w.expected, until, nullptr,
                           FUTEX_BITSET_MATCH_ANY);
    if (r == 0)
        return 0;
    return errno == EAGAIN ? 0 : errno;
}

} // namespace

MonotonicDeadline::MonotonicDeadline(unsigned long timeout) noexcept
    : infinite_(timeout == kInfinite) {
    if (!infinite_)
        end_ = Add(Now(), timeout);
}

bool MonotonicDeadline::Passed() const noexcept {
    return !infinite_ && !Before(Now(), end_);
}

timespec MonotonicDeadline::Capped(unsigned long slice) const noexcept {
    const timespec soon = Add(Now(), slice);
    return infinite_ || Before(soon, end_) ? soon : end_;
}

int MonotonicDeadline::RemainingMs(int cap) const noexcept {
    if (infinite_)
        return cap;
    const timespec now = Now();
    if (!Before(now, end_))
        return 0;
    const long long ns = static_cast<long long>(end_.tv_sec - now.tv_sec) * kNanosPerSecond +
                         (end_.tv_nsec - now.tv_nsec);
    const long long ms = (ns + 999999) / 1000000;
    return ms > cap ? cap : static_cast<int>(ms);
}

timespec MonotonicAfter(unsigned long ms) noexcept {
    return Add(Now(), ms);
}

int FutexWaitAny(const FutexWord* words, std::size_t count, const timespec* until) noexcept {
    if (count == 0)
        return EINVAL;
    if (count == 1)
        return WaitOne(words[0], until);
#if defined(SYS_futex_waitv)
    static std::atomic<bool> missing{false};
    if (count <= FUTEX_WAITV_MAX && !missing.load(std::memory_order_relaxed)) {
        futex_waitv waiters[FUTEX_WAITV_MAX] = {};
        for (std::size_t i = 0; i < count; ++i) {
            waiters[i].val = words[i].expected;
            waiters[i].uaddr = reinterpret_cast<std::uintptr_t>(words[i].word);
            waiters[i].flags = FUTEX_32 | (words[i].privateWord ? FUTEX_PRIVATE_FLAG : 0);
        }
        const long r = syscall(SYS_futex_waitv, waiters, static_cast<unsigned>(count), 0, until,
                               CLOCK_MONOTONIC);
        if (r >= 0)
            return 0;
        if (errno == EAGAIN)
            return 0;
        if (errno != ENOSYS)
            return errno;
        missing.store(true, std::memory_order_relaxed);
    }
#endif
    // Without FUTEX_WAITV: the first word, in short sleeps, so that a change
    // of another one is seen within the slice.
    const timespec slice = MonotonicAfter(kFallbackSliceMs);
    return WaitOne(words[0], until && Before(*until, slice) ? until : &slice);
}

void FutexWake(std::atomic<std::uint32_t>* word, int count, bool privateWord) noexcept {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FutexOp(privateWord, FUTEX_WAKE),
            count, nullptr, nullptr, 0);
}

void BumpGeneration(std::atomic<std::uint32_t>& word, bool privateWord) noexcept {
    std::uint32_t old = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(old, (old + 1) & kGenerationMask, std::memory_order_seq_cst,
                                       std::memory_order_relaxed)) {
    }
    if (old & kSleepersBit)
        FutexWake(&word, INT_MAX, privateWord);
}

bool ArmGeneration(std::atomic<std::uint32_t>& word, std::uint32_t generation,
                   std::uint32_t& expected) noexcept {
    std::uint32_t value = word.load(std::memory_order_seq_cst);
    for (;;) {
        if ((value & kGenerationMask) != (generation & kGenerationMask))
            return false;
        if (value & kSleepersBit)
            break;
        if (word.compare_exchange_weak(value, value | kSleepersBit, std::memory_order_seq_cst))
            break;
    }
    expected = (generation & kGenerationMask) | kSleepersBit;
    return true;
}

} // namespace di::detail
