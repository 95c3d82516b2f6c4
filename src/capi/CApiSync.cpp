// Named mutexes, semaphores and events for the C interface.
#include "capi/CApiHandles.h"

#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DISemaphore.h"

#include <string>

using namespace di::capi;

namespace {

constexpr std::uint32_t kWaitTimeout = 258; // WAIT_TIMEOUT

// A wait that gave 0: a timeout, or a failure of the wait itself.
di_status WaitFailed(const char* what) {
    // Relies on the caller having called ResetSystemCode before the wait. A code of 0 then means
    // that the wait set no error, which counts as a timeout like 258 does; a code left over from
    // an earlier call would turn a plain timeout into DI_E_SYSTEM.
    const std::uint32_t code = FailedWaitCode();
    if (code == 0 || code == kWaitTimeout)
        return Fail(DI_E_TIMEOUT, std::string(what) + " was not signalled in time");
    return Fail(DI_E_SYSTEM, std::string("The wait on ") + what + " failed", code);
}

} // namespace

extern "C" {

di_status DI_CALL di_mutex_create(const char* name, int owned, int create_only, di_mutex* mutex) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(mutex, "mutex"); s != DI_OK)
            return s;
        // The name is optional here: null is let through and handed to DIMutex as null, not as an
        // empty string.
        if (di_status s = RequireText(name, "The mutex name", true); s != DI_OK)
            return s;
        return MakeHandle<DIMutex>(Kind::mutex, mutex, owned ? DIMutex::locked : DIMutex::unlocked,
                                   name,
                                   create_only ? DIMutex::create_only : DIMutex::create_or_open);
    });
}

di_status DI_CALL di_mutex_open(const char* name, di_mutex* mutex) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(mutex, "mutex"); s != DI_OK)
            return s;
        // Unlike in di_mutex_create the name is required, as an existing mutex can only be found
        // by it.
        if (di_status s = RequireText(name, "The mutex name"); s != DI_OK)
            return s;
        return MakeHandle<DIMutex>(Kind::mutex, mutex, DIMutex::all_access, DIMutex::no_inherit,
                                   RWCString(name));
    });
}

di_status DI_CALL di_mutex_lock(di_mutex mutex, uint32_t timeout, int* abandoned) {
    return RunOn<DIMutex>(mutex, Kind::mutex, [&](DIMutex& object) -> di_status {
        // Clears what earlier calls left behind, so that WaitFailed judges this wait alone.
        ResetSystemCode();
        if (!object.Lock(timeout))
            return WaitFailed("The mutex");
        // Set only once the lock is held. An abandoned mutex still gives DI_OK: the calling thread
        // owns it and must unlock it, but the last owner ended without doing so, and the data it
        // guards may be half changed.
        if (abandoned != nullptr)
            *abandoned = object.WasAbandoned();
        return DI_OK;
    });
}

di_status DI_CALL di_mutex_unlock(di_mutex mutex) {
    return RunOn<DIMutex>(mutex, Kind::mutex, [&](DIMutex& object) -> di_status {
        // A mutex belongs to the thread that locked it, so the unlock has to come from that same
        // thread, not merely from a holder of the handle.
        if (!object.Unlock())
            return Fail(DI_E_NOT_OWNER, "The calling thread does not own the mutex",
                        SystemCodeNow());
        return DI_OK;
    });
}

di_status DI_CALL di_mutex_close(di_mutex mutex) {
    return Close(mutex, Kind::mutex);
}

di_status DI_CALL di_semaphore_create(const char* name, uint32_t initial, uint32_t maximum,
                                      di_semaphore* sem) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(sem, "sem"); s != DI_OK)
            return s;
        if (di_status s = RequireText(name, "The semaphore name", true); s != DI_OK)
            return s;
        // The count is a signed 32-bit number in the system, hence the upper limit. An initial of
        // 0 is allowed, and the first lock then waits for an unlock; an initial of 3 with a
        // maximum of 2 is refused.
        if (maximum == 0 || initial > maximum || maximum > 0x7FFFFFFFu)
            return Fail(DI_E_INVALID_ARGUMENT,
                        "A semaphore needs 0 < maximum <= 2147483647 and initial <= maximum");
        // Not made through MakeHandle: a failed DISemaphore is known only by its null Handle(), so
        // it is checked before it is added to the table.
        auto object = std::make_shared<Held<DISemaphore>>(maximum, name, initial);
        if (object->value.Handle() == nullptr)
            return Fail(DI_E_SYSTEM, "The system did not make the semaphore", SystemCodeNow());
        *sem = reinterpret_cast<di_semaphore>(AddHandle(Kind::semaphore, std::move(object)));
        return DI_OK;
    });
}

di_status DI_CALL di_semaphore_lock(di_semaphore sem, uint32_t timeout) {
    return RunOn<DISemaphore>(sem, Kind::semaphore, [&](DISemaphore& object) -> di_status {
        // Needed before the wait for WaitFailed, as in di_mutex_lock.
        ResetSystemCode();
        if (!object.Lock(timeout))
            return WaitFailed("The semaphore");
        return DI_OK;
    });
}

di_status DI_CALL di_semaphore_unlock(di_semaphore sem) {
    return RunOn<DISemaphore>(sem, Kind::semaphore, [&](DISemaphore& object) -> di_status {
        // No earlier lock is asked for, only room in the count: with initial and maximum both 2,
        // an unlock before any lock fails with DI_E_LIMIT.
        if (!object.Unlock())
            return Fail(DI_E_LIMIT, "The semaphore is at its maximum count", SystemCodeNow());
        return DI_OK;
    });
}

di_status DI_CALL di_semaphore_close(di_semaphore sem) {
    return Close(sem, Kind::semaphore);
}

di_status DI_CALL di_event_create(const char* name, int manual, int set, di_event* event) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(event, "event"); s != DI_OK)
            return s;
        if (di_status s = RequireText(name, "The event name", true); s != DI_OK)
            return s;
        // A manual-reset event stays set, and lets every waiter through, until di_event_reset; an
        // auto-reset event lets one waiter through and resets itself.
        return MakeHandle<DIEvent>(
            Kind::event, event, name, manual ? DIEvent::manual_reset : DIEvent::auto_reset,
            set ? DIEvent::initially_set : DIEvent::initially_reset, nullptr);
    });
}

di_status DI_CALL di_event_open(const char* name, di_event* event) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(event, "event"); s != DI_OK)
            return s;
        // An event without a name cannot be opened, so null is not let through here as it is in
        // di_event_create.
        if (di_status s = RequireText(name, "The event name"); s != DI_OK)
            return s;
        return MakeHandle<DIEvent>(Kind::event, event, name, DIEvent::all_access,
                                   DIEvent::no_inherit);
    });
}

di_status DI_CALL di_event_set(di_event event) {
    return RunOn<DIEvent>(event, Kind::event, [&](DIEvent& object) -> di_status {
        if (!object.Set())
            return Fail(DI_E_SYSTEM, "The event could not be set", SystemCodeNow());
        return DI_OK;
    });
}

di_status DI_CALL di_event_reset(di_event event) {
    return RunOn<DIEvent>(event, Kind::event, [&](DIEvent& object) -> di_status {
        if (!object.Reset())
            return Fail(DI_E_SYSTEM, "The event could not be reset", SystemCodeNow());
        return DI_OK;
    });
}

di_status DI_CALL di_event_wait(di_event event, uint32_t timeout) {
    return RunOn<DIEvent>(event, Kind::event, [&](DIEvent& object) -> di_status {
        // Needed before the wait for WaitFailed. With an auto-reset event a wait that succeeds
        // also uses up the signal.
        ResetSystemCode();
        if (!object.Wait(timeout))
            return WaitFailed("The event");
        return DI_OK;
    });
}

// Only the table's hold on the event ends here: a di_event_wait still running keeps the object
// until it returns.
di_status DI_CALL di_event_close(di_event event) {
    return Close(event, Kind::event);
}

} // extern "C"
