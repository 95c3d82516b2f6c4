// Work done once per process, on first use, however many threads race to
// it: the first caller runs it while the others wait, and once it has
// finished every caller sees its result. Work that throws, or reports that
// it could not finish, is tried again by the next caller. Portable; the
// Windows builds add a guard shared between processes (NamedFirstUse.h).
#pragma once

#include <atomic>
#include <mutex>

namespace di::detail {

class FirstUse {
public:
    FirstUse() = default;
    FirstUse(const FirstUse&) = delete;
    FirstUse& operator=(const FirstUse&) = delete;

    /// True once the work has finished in this process.
    bool Done() const noexcept { return done_.load(std::memory_order_acquire); }

    /// Runs work() unless it finished before. work returns true when it
    /// finished; false (or an exception, which passes on) leaves it for the
    /// next caller. What work wrote is visible to every caller that then
    /// sees Done().
    template <class Work> void Run(Work&& work) {
        if (Done())
            return;
        const std::lock_guard<std::mutex> hold(lock_);
        if (done_.load(std::memory_order_relaxed))
            return;
        if (work())
            done_.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> done_{false};
    std::mutex lock_;
};

} // namespace di::detail
