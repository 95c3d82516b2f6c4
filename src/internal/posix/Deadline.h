// The end of a bounded wait that may wait several times (a poll woken by
// something that is not its answer waits again for what is left), counted
// on the monotonic clock. Timeouts are in ms as the library takes them:
// 0xFFFFFFFF or more never ends.
#pragma once

#include <chrono>

namespace di::detail {

class Deadline {
public:
    static constexpr unsigned long kInfinite = 0xFFFFFFFFul;

    explicit Deadline(unsigned long timeout) noexcept
        : infinite_(timeout >= kInfinite),
          end_(std::chrono::steady_clock::now() +
               std::chrono::milliseconds(infinite_ ? 0 : timeout)) {}

    /// What is left to wait, in ms, as poll() takes it: -1 for no limit, 0
    /// once passed (rounded up, so a wait never ends early).
    int Remaining() const noexcept {
        if (infinite_)
            return -1;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end_)
            return 0;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end_ - now).count();
        const long long ms = (left + 999) / 1000;
        return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
    }

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
};

} // namespace di::detail
