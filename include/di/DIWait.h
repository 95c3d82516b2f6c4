// DIWaitAny and DIWaitAll wait on several of the library's waitable objects
// at once (mutexes, semaphores and other DIHandleSync objects, events,
// registry watches) and raw handles (a child process's Handle(), say), and
// say which one was signalled or that the timeout passed. A mutex taken is
// owned by the calling thread, as after its Lock, and one its owner
// abandoned is reported as DIHandleSync::Lock reports it: taken, with its
// WasAbandoned() 1 (and the result's abandoned 1). A registry watch that
// ends the wait has been armed again (or found deleted) when the function
// returns, as after its Wait.
//
// The system waits on at most 64 handles at once (63 while it also watches
// for messages); a registry watch takes one or two (DIRegKeyWatch::
// HandleCount; DIWaitAll waits on its key's own event only). More are
// refused with DIWaitE too_many_objects, never cut. A watch whose key was
// deleted stays signalled, so a wait ends on it at once: its Deleted() says
// so. Every wait ends within its timeout (0xFFFFFFFF: no limit).
//
// On POSIX systems the objects are the library's mutexes, semaphores,
// events and registry watches (raw handles to them too), waited on in one
// futex wait (FUTEX_WAITV, Linux 5.16 or later; before it, an object past
// the first is looked at every 10 ms), and process handles, whose end is
// noticed within 10 ms. A raw handle that is not open gives wait_failed
// with code 6 (ERROR_INVALID_HANDLE), one object twice in a wait for all
// wait_failed with code 87, as on Windows; the limits are Windows'.
//
// Example: examples/watch/main.cpp
#pragma once

#include "di/DIExport.h"
#include "di/DIWaitE.h"

#include "di/DIWin32Types.h"

#include <cstddef>
#include <initializer_list>

class DIEvent;
class DIHandleSync;
class DIRegKeyWatch;

/// One object to wait on; it refers to the object, which must outlive the
/// wait. Made implicitly from the objects, so a list reads
/// DIWaitAny({stop, worker, watch}, timeout).
class DI_API DIWaitItem {
public:
    /// A mutex, semaphore or other DIHandleSync: its abandoned flag is set
    /// (1 or 0) when the wait ends on it.
    DIWaitItem(DIHandleSync& sync) noexcept;
    /// An event: an auto-reset one is reset by the wait that ends on it.
    DIWaitItem(DIEvent& event) noexcept;
    /// A registry watch: armed again (or found deleted) when the wait ends
    /// on it; a change of its parent alone does not end the wait.
    DIWaitItem(DIRegKeyWatch& watch) noexcept;
    /// A raw waitable handle the caller keeps owning (a process, a thread,
    /// a handle from DIChildProcess::Handle()).
    DIWaitItem(HANDLE handle) noexcept;

private:
    friend class DIWaitSet;
    enum kind : int { sync_kind, event_kind, watch_kind, handle_kind };

    kind kind_;
    void* object_;
};

/// What a wait found.
struct DIWaitResult {
    /// index when the timeout passed first.
    static constexpr int timed_out = -1;
    /// The position (in the list given) of the object that ended the wait;
    /// 0 after DIWaitAll (every object was taken); timed_out when the
    /// timeout passed.
    int index;
    /// 1 when a mutex among those taken was abandoned by its owner (it is
    /// owned now), else 0.
    int abandoned;
    bool TimedOut() const { return index == timed_out; }
};

/// Waits at most timeout ms until one of the count objects is signalled;
/// the first signalled in list order wins when several are. Throws DIWaitE:
/// no_objects (count 0), too_many_objects (over 64 handles), no_handle (an
/// object that holds none), wait_failed with the system's code; a watch's
/// re-arming throws DIRegKeyE as its Wait does.
DI_API DIWaitResult DIWaitAny(const DIWaitItem* items, std::size_t count, unsigned long timeout);
/// Waits at most timeout ms until all count objects are signalled at once,
/// taking them all together. The system says that a mutex among them was
/// abandoned, not which: then every DIHandleSync of the list has
/// WasAbandoned() 1 (check the state each guards), else 0. Throws as
/// DIWaitAny. On POSIX systems: the objects are taken one after another and
/// those taken given back while one is missing, so another waiter may find
/// one taken for that moment, and a Set of an automatic event in it may
/// then count as the one it gives back.
DI_API DIWaitResult DIWaitAll(const DIWaitItem* items, std::size_t count, unsigned long timeout);
/// DIWaitAny for a thread that owns windows: messages sent to its windows
/// by other threads and processes are dispatched while it waits, so they
/// never block on it. Posted messages stay queued. At most 63 handles.
/// On POSIX systems there are no window messages: it is DIWaitAny, with
/// the same limit of 63.
DI_API DIWaitResult DIWaitAnyDispatching(const DIWaitItem* items, std::size_t count,
                                         unsigned long timeout);

/// The same over a braced list: DIWaitAny({stop, worker, watch}, 5000).
inline DIWaitResult DIWaitAny(std::initializer_list<DIWaitItem> items, unsigned long timeout) {
    return DIWaitAny(items.begin(), items.size(), timeout);
}
inline DIWaitResult DIWaitAll(std::initializer_list<DIWaitItem> items, unsigned long timeout) {
    return DIWaitAll(items.begin(), items.size(), timeout);
}
inline DIWaitResult DIWaitAnyDispatching(std::initializer_list<DIWaitItem> items,
                                         unsigned long timeout) {
    return DIWaitAnyDispatching(items.begin(), items.size(), timeout);
}
