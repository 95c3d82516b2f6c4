// The process's handle table (Waitable.h): slots are made and freed under
// one lock; a freed slot is used again, as Windows reuses a handle value.
#include "internal/posix/Waitable.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace di::detail {

using handle_table::kSegments;
using handle_table::kSegmentSlots;
using handle_table::Slot;
using handle_table::SlotOf;

// Zero at load time, before any constructor runs, and never destroyed.
std::atomic<Slot*> handle_table::segments[kSegments] = {};

namespace {

// What only the makers and closers of handles touch, under its lock.
struct Table {
    std::mutex lock;
    std::vector<std::size_t> free;
    std::size_t next = 0; // the first slot never used
};

Table& TheTable() {
    // Never destroyed: handles may be closed by static destructors.
    static Table* const table = new Table;
    return *table;
}

HANDLE ToHandle(std::size_t index) noexcept {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>((index + 1) * 4));
}

} // namespace

HANDLE MakeHandle(Waitable* object, std::uint32_t access) noexcept {
    if (!object)
        return nullptr;
    Table& table = TheTable();
    std::size_t index = 0;
    Slot* slot = nullptr;
    try {
        const std::lock_guard<std::mutex> hold(table.lock);
        if (!table.free.empty()) {
            index = table.free.back();
            table.free.pop_back();
        } else if (table.next < kSegmentSlots * kSegments) {
            index = table.next;
            std::atomic<Slot*>& segment = handle_table::segments[index / kSegmentSlots];
            if (!segment.load(std::memory_order_relaxed))
                segment.store(new Slot[kSegmentSlots], std::memory_order_release);
            ++table.next;
        } else {
            object->DeleteReference();
            return nullptr;
        }
        slot = &handle_table::segments[index / kSegmentSlots].load(
            std::memory_order_relaxed)[index % kSegmentSlots];
        slot->access.store(access, std::memory_order_relaxed);
        slot->object.store(object, std::memory_order_release);
    } catch (...) { // no memory for the free list or a segment
        object->DeleteReference();
        return nullptr;
    }
    return ToHandle(index);
}

bool CloseHandle(HANDLE handle) noexcept {
    Slot* slot = SlotOf(handle);
    if (!slot)
        return false;
    Table& table = TheTable();
    Waitable* object = nullptr;
    {
        const std::lock_guard<std::mutex> hold(table.lock);
        object = slot->object.exchange(nullptr, std::memory_order_acq_rel);
        if (!object)
            return false;
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        try {
            table.free.push_back(value / 4 - 1);
        } catch (...) { // the slot stays unused: only its reuse is lost
        }
    }
    object->DeleteReference();
    return true;
}

HANDLE DuplicateHandle(HANDLE handle) noexcept {
    Table& table = TheTable();
    Waitable* object = nullptr;
    std::uint32_t access = 0;
    {
        // Under the lock, so that a close on another thread cannot take the
        // object's last reference between the lookup and the new one.
        const std::lock_guard<std::mutex> hold(table.lock);
        object = HandleObject(handle, &access);
        if (!object)
            return nullptr;
        object->AddReference();
    }
    return MakeHandle(object, access);
}

} // namespace di::detail
