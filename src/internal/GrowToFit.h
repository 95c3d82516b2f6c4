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

} // namespace di::detail
