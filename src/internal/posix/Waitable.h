// The POSIX handle model. A HANDLE names an entry of the process's handle
// table (a small multiple of 4, never null), and the entry refers to a
// Waitable: a reference-counted object owned by the library. Duplicating a
// handle makes a new entry with one more reference to the same object;
// closing it drops the entry and its reference, and the last reference
// deletes the object (for a named object: this process's opening of it).
// A closed or unknown handle is refused by every call, as Windows refuses
// one; a handle must stay open for the length of any call that uses it.
//
// A family that wants its objects waited on (a child process, a registry
// watch) derives from Waitable and hands the object to MakeHandle. The wait
// (WaitMany.h) drives an object through these steps, again and again until
// it takes one or the time is up:
//
//   Begin(point)        once per wait: note what the wait started from
//   Snapshot(point)     read the futex word's generation (before trying)
//   TryTake(point)      take the object if it is signalled, without blocking
//   BeforeSleep(point)  set what the sleep expects; false: try again first
//   ... sleep on point.word (futex) or point.fd (poll) ...
//   AfterSleep(point)   the sleep ended, whatever woke it
//
// and GiveBack undoes a TryTake when a wait for all could not take them all.
// An object with neither a word nor a descriptor is polled (briefly slept
// on). These run on any thread, at the same time for one object.
#pragma once

#include "di/DIWin32Types.h"
#include "internal/UniqueResource.h"
#include "internal/posix/PosixHandles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace di::detail {

enum class WaitableKind : std::uint32_t {
    mutex = 1,
    semaphore = 2,
    event = 3,
    process = 4,
    other = 5
};

/// What an attempt to take an object found.
enum class Taken { no, yes, abandoned };

/// One object's part in a wait: what a sleeper waits on, and the object's
/// own notes across the steps.
struct WaitPoint {
    /// A 32-bit futex word (shared between processes unless privateWord)
    /// and the value it must still hold for the sleep to begin.
    std::atomic<std::uint32_t>* word = nullptr;
    std::uint32_t expected = 0;
    bool privateWord = false;
    /// Or a descriptor that poll() reports readable once signalled.
    int fd = -1;
    /// The object's notes: the generation read by Snapshot, and what Begin noted.
    std::uint32_t generation = 0;
    std::uint32_t started = 0;
};

class Waitable {
public:
    explicit Waitable(WaitableKind kind) noexcept : kind_(kind) {}
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    WaitableKind Kind() const noexcept { return kind_; }

    virtual void AddReference() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    /// Deletes the object with its last reference.
    virtual void DeleteReference() noexcept {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    virtual void Begin(WaitPoint& point) noexcept { (void)point; }
    virtual void Snapshot(WaitPoint& point) noexcept { (void)point; }
    virtual Taken TryTake(WaitPoint& point) noexcept = 0;
    virtual bool BeforeSleep(WaitPoint& point) noexcept {
        (void)point;
        return true;
    }
    virtual void AfterSleep(WaitPoint& point) noexcept { (void)point; }
    virtual void GiveBack(Taken how) noexcept { (void)how; }

    /// Waits for this object alone, at most timeout ms (0xFFFFFFFF: no
    /// limit): Taken::no on timeout. The default runs the wait of WaitMany.h.
    virtual Taken Wait(unsigned long timeout) noexcept;

protected:
    virtual ~Waitable() = default;
    /// The count, for a derived class that keeps it under its own lock.
    std::atomic<long> references_{1};

private:
    WaitableKind kind_;
};

/// Access bits a handle carries (Win32's values): an event's Set, Reset and
/// Pulse need modify_state, its waits synchronize. Other kinds ignore them.
constexpr std::uint32_t kAccessModifyState = 0x0002;
constexpr std::uint32_t kAccessSynchronize = 0x100000;
constexpr std::uint32_t kAccessAll = 0x1F0003;

/// The handle table's slots, in segments made on first use and never freed
/// (HandleTable.cpp), so that a lookup reads two pointers without a lock.
namespace handle_table {
struct Slot {
    std::atomic<Waitable*> object{nullptr};
    std::atomic<std::uint32_t> access{0};
};
constexpr std::size_t kSegmentSlots = 4096;
constexpr std::size_t kSegments = 4096; // about 16 million handles
extern std::atomic<Slot*> segments[kSegments];

/// The slot a handle value names (index + 1, times 4), or null.
inline Slot* SlotOf(HANDLE handle) noexcept {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value % 4 != 0)
        return nullptr;
    const std::uintptr_t index = value / 4 - 1;
    if (index >= kSegmentSlots * kSegments)
        return nullptr;
    Slot* segment = segments[index / kSegmentSlots].load(std::memory_order_acquire);
    return segment ? &segment[index % kSegmentSlots] : nullptr;
}
} // namespace handle_table

/// A new handle for object, taking over one reference (dropped when no
/// handle can be made: null then).
HANDLE MakeHandle(Waitable* object, std::uint32_t access = kAccessAll) noexcept;
/// The object of an open handle (no reference added; valid while the
/// handle is open), or null. access receives the handle's access.
inline Waitable* HandleObject(HANDLE handle, std::uint32_t* access = nullptr) noexcept {
    handle_table::Slot* slot = handle_table::SlotOf(handle);
    if (!slot)
        return nullptr;
    Waitable* object = slot->object.load(std::memory_order_acquire);
    if (object && access)
        *access = slot->access.load(std::memory_order_relaxed);
    return object;
}
/// Closes the handle: false when it is not open.
bool CloseHandle(HANDLE handle) noexcept;
/// A new handle to the same object with the same access, or null.
HANDLE DuplicateHandle(HANDLE handle) noexcept;

struct WaitableHandleTraits {
    using pointer = HANDLE;
    using ErrorKeeper = ErrnoKeeper;
    static HANDLE Invalid() noexcept { return nullptr; }
    static bool IsValid(HANDLE handle) noexcept { return handle != nullptr; }
    static bool Close(HANDLE handle) noexcept { return CloseHandle(handle); }
};
/// The owner of a handle of the table: closed once, when it goes.
using OwnedWaitableHandle = UniqueResource<WaitableHandleTraits>;

} // namespace di::detail
