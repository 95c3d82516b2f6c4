// Reads whose size the system reports: every "ask for the size, then read"
// call of the library goes through GrowToFit, which starts in a small buffer
// of its own (so data that fits costs one system call), grows when the call
// says the buffer was too small (ERROR_MORE_DATA and ERROR_INSUFFICIENT_BUFFER
// alike), asks again when the size changed between two calls, and gives up
// in one way: ERROR_MORE_DATA. Portable: it knows the statuses only as numbers.
#pragma once

#include "internal/Win32Status.h"

#include <cstddef>
#include <memory>
#include <new>

namespace di::detail {

/// Rounds before GrowToFit gives up on data that keeps growing.
constexpr int kGrowRounds = 8;
/// The largest buffer GrowToFit allocates (and so the largest read): far
/// above any registry value or path, below what a 32-bit size can count.
constexpr std::size_t kGrowLimit = static_cast<std::size_t>(1) << 28;

/// A read buffer: kSmallSize bytes inside the object, then on the heap.
class GrowBuffer {
public:
    static constexpr std::size_t kSmallSize = 256;

    GrowBuffer() noexcept = default;
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    char* Data() noexcept { return large_ ? large_.get() : small_; }
    const char* Data() const noexcept { return large_ ? large_.get() : small_; }
    std::size_t Capacity() const noexcept { return capacity_; }

    /// Makes room for at least size bytes (the contents are not kept).
    /// False, with the buffer unchanged, past kGrowLimit or when memory runs out.
    bool Reserve(std::size_t size) noexcept {
        if (size <= capacity_)
            return true;
        if (size > kGrowLimit)
            return false;
        char* const memory = new (std::nothrow) char[size];
        if (!memory)
            return false;
        large_.reset(memory);
        capacity_ = size;
        return true;
    }

private:
    char small_[kSmallSize];
    std::unique_ptr<char[]> large_;
    std::size_t capacity_ = kSmallSize;
};

/// Calls call(char* data, std::size_t capacity, std::size_t& size) -> long
/// until it fits. The call returns 0 on success with size set to the bytes
/// it read; ERROR_MORE_DATA or ERROR_INSUFFICIENT_BUFFER when the buffer was
/// too small, with size set to the size needed when it knows it (any value
/// not above capacity means it does not); any other status is a failure and
/// is returned as it is. Each growth at least doubles the buffer. Returns
/// ERROR_MORE_DATA after kGrowRounds rounds that did not fit, or when the
/// buffer would pass kGrowLimit or cannot be allocated; never throws
/// std::bad_alloc. size is the result's length on success.
template <class Call> long GrowToFit(GrowBuffer& buffer, Call&& call, std::size_t& size) {
    for (int round = 0; round < kGrowRounds; ++round) {
        const std::size_t capacity = buffer.Capacity();
        size = capacity;
        const long status = call(buffer.Data(), capacity, size);
        if (!win32::IsTooSmall(status))
            return status;
        std::size_t wanted = capacity > kGrowLimit / 2 ? kGrowLimit : 2 * capacity;
        if (size > wanted)
            wanted = size;
        if (capacity >= kGrowLimit || !buffer.Reserve(wanted))
            break;
    }
    size = 0;
    return win32::kMoreData;
}

/// One round of a read into two buffers at once (a name and a class text):
/// where each buffer is, its capacity, and what the call reports back.
struct PairRound {
    char* first;
    std::size_t firstCapacity;
    char* second;
    std::size_t secondCapacity;
    std::size_t firstSize = 0;  ///< on success: the bytes read into first
    std::size_t secondSize = 0; ///< on success: the bytes read into second
    bool growFirst = false;     ///< with a too-small status: first must grow
    bool growSecond = false;    ///< with a too-small status: second must grow
};

/// GrowToFit for one call that fills two buffers: calls call(PairRound&) ->
/// long until both fit. The call returns 0 on success with both sizes set;
/// ERROR_MORE_DATA or ERROR_INSUFFICIENT_BUFFER when a buffer was too small,
/// saying which by growFirst and growSecond (neither: both grow); any other
/// status is a failure, returned as it is. Each growth doubles the buffers
/// that must grow. Gives up as GrowToFit does, with ERROR_MORE_DATA and both
/// sizes 0; never throws std::bad_alloc.
template <class Call>
long GrowPairToFit(GrowBuffer& first, GrowBuffer& second, Call&& call, std::size_t& firstSize,
                   std::size_t& secondSize) {
    const auto grow = [](GrowBuffer& buffer) {
        const std::size_t capacity = buffer.Capacity();
        return capacity < kGrowLimit &&
               buffer.Reserve(capacity > kGrowLimit / 2 ? kGrowLimit : 2 * capacity);
    };
    for (int round = 0; round < kGrowRounds; ++round) {
        PairRound r{first.Data(), first.Capacity(), second.Data(), second.Capacity()};
        const long status = call(r);
        if (!win32::IsTooSmall(status)) {
            firstSize = status == win32::kSuccess ? r.firstSize : 0;
            secondSize = status == win32::kSuccess ? r.secondSize : 0;
            return status;
        }
        const bool both = !r.growFirst && !r.growSecond;
        if (((both || r.growFirst) && !grow(first)) || ((both || r.growSecond) && !grow(second)))
            break;
    }
    firstSize = secondSize = 0;
    return win32::kMoreData;
}

} // namespace di::detail
