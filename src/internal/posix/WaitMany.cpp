/*
 * Waits for one or all of a set of objects by alternating rounds of attempts with sleeps. Each
 * pass snapshots the objects and tries to take them; only when that fails does it arm them with
 * BeforeSleep and block on futex words, descriptors or a short timed slice. Waking proves nothing
 * by itself: the next round of attempts decides. Waitable::Wait runs the same loop for a single
 * object.
 */
#include "internal/posix/WaitMany.h"

#include "internal/posix/Futex.h"

#include <cerrno>

#include <poll.h>

namespace di::detail {

namespace {

// How long a wait that must also look at descriptors, or at an object it
// can only poll, sleeps on the futex words before it looks again.
constexpr unsigned long kPollSliceMs = 10;

// One round of attempts: the index taken (or timed_out when none was).
WaitOutcome TryRound(Waitable* const* objects, WaitPoint* points, std::size_t count, bool all) {
    // The lowest index that can be taken wins, and the objects after it are not tried.
    if (!all) {
        for (std::size_t i = 0; i < count; ++i) {
            const Taken t = objects[i]->TryTake(points[i]);
            if (t != Taken::no)
                return WaitOutcome{static_cast<int>(i), t == Taken::abandoned, 0};
        }
        return WaitOutcome{WaitOutcome::timed_out, false, 0};
    }
    Taken taken[kMaxWaitObjects];
    bool abandoned = false;
    for (std::size_t i = 0; i < count; ++i) {
        taken[i] = objects[i]->TryTake(points[i]);
        if (taken[i] == Taken::no) {
            // All or nothing: if object 2 refuses, objects 1 and 0 are given back in that order,
            // each with the result its own take had.
            while (i-- > 0)
                objects[i]->GiveBack(taken[i]);
            return WaitOutcome{WaitOutcome::timed_out, false, 0};
        }
        abandoned = abandoned || taken[i] == Taken::abandoned;
    }
    return WaitOutcome{0, abandoned, 0};
}

} // namespace

WaitOutcome WaitMany(Waitable* const* objects, std::size_t count, bool all,
                     unsigned long timeout) noexcept {
    if (count == 0 || count > kMaxWaitObjects)
        return WaitOutcome{WaitOutcome::failed, false, EINVAL};
    const MonotonicDeadline deadline(timeout);
    WaitPoint points[kMaxWaitObjects];
    for (std::size_t i = 0; i < count; ++i)
        objects[i]->Begin(points[i]);
    for (;;) {
        for (std::size_t i = 0; i < count; ++i)
            objects[i]->Snapshot(points[i]);
        const WaitOutcome round = TryRound(objects, points, count, all);
        // Tested after the attempts, so even a deadline that has already passed gets one full
        // round.
        if (round.index != WaitOutcome::timed_out || deadline.Passed())
            return round;

        FutexWord words[kMaxWaitObjects];
        pollfd fds[kMaxWaitObjects];
        std::size_t wordCount = 0, fdCount = 0;
        bool polled = false, again = false;
        std::size_t armed = 0;
        for (; armed < count; ++armed) {
            WaitPoint& p = points[armed];
            if (!objects[armed]->BeforeSleep(p)) {
                again = true;
                // Counts the object that refused to sleep, so that AfterSleep reaches it too;
                // those behind it were not armed and are left out.
                ++armed;
                break;
            }
            if (p.word)
                words[wordCount++] = FutexWord{p.word, p.expected, p.privateWord};
            else if (p.fd >= 0)
                fds[fdCount++] = pollfd{p.fd, POLLIN, 0};
            else
                polled = true;
        }
        int r = 0;
        if (!again) {
            if (fdCount > 0 && wordCount == 0 && !polled) {
                const int ms = deadline.RemainingMs(1 << 30);
                const int n = poll(fds, fdCount, deadline.Infinite() ? -1 : ms);
                r = n < 0 ? errno : 0;
            } else if (wordCount > 0) {
                // A futex wait does not notice descriptors or polled objects, so with either
                // present it sleeps in slices: a process that ends while the wait is on another
                // object's word is seen after about 10 ms.
                const bool slice = fdCount > 0 || polled;
                const timespec until = slice ? deadline.Capped(kPollSliceMs) : deadline.End();
                const bool bounded = slice || !deadline.Infinite();
                r = FutexWaitAny(words, wordCount, bounded ? &until : nullptr);
            } else {
                const timespec until = deadline.Capped(kPollSliceMs);
                r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
            }
        }
        for (std::size_t i = 0; i < armed; ++i)
            objects[i]->AfterSleep(points[i]);
        // A timeout may be just the end of a slice, and a signal may cut a sleep short, so both
        // lead to another round.
        if (r != 0 && r != ETIMEDOUT && r != EINTR)
            return WaitOutcome{WaitOutcome::failed, false, r};
    }
}

Taken Waitable::Wait(unsigned long timeout) noexcept {
    Waitable* self = this;
    const WaitOutcome outcome = WaitMany(&self, 1, false, timeout);
    // A timeout and a failed wait both come out as Taken::no; the error code is not passed on.
    if (outcome.index != 0)
        return Taken::no;
    return outcome.abandoned ? Taken::abandoned : Taken::yes;
}

} // namespace di::detail
