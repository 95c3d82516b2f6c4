// di_wait_any and di_wait_all over handles of the C interface: each handle
// of a waitable kind becomes a DIWaitItem of its object, and the objects
// are held for the whole wait, so a close on another thread does not pull
// one away from under it.
#include "capi/CApiHandles.h"

#include "di/DIChildProcess.h"
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIRegKeyWatch.h"
#include "di/DISemaphore.h"
#include "di/DIWait.h"

#include <string>
#include <vector>

using namespace di::capi;

namespace {

// The items of the count objects, and the objects they refer to.
struct WaitList {
    std::vector<std::shared_ptr<Object>> held;
    std::vector<DIWaitItem> items;
};

template <class T> T& ValueOf(const std::shared_ptr<Object>& object) {
    return static_cast<Held<T>*>(object.get())->value;
}

di_status AtPosition(di_status status, const char* what, std::size_t i) {
    return Fail(status, std::string(what) + " at position " + std::to_string(i));
}

di_status Collect(void* const* objects, std::size_t count, WaitList& list) {
    if (di_status s = RequirePointer(objects, "objects"); s != DI_OK)
        return s;
    if (count == 0)
        return Fail(DI_E_INVALID_ARGUMENT, "No objects to wait on");
    // The system's limit, before anything is looked up or allocated; a
    // watch may take two handles, which DIWaitAny counts.
    if (count > DI_WAIT_MAXIMUM)
        return Fail(DI_E_TOO_MANY_OBJECTS,
                    "More than " + std::to_string(DI_WAIT_MAXIMUM) + " objects to wait on at once");
    list.held.reserve(count);
    list.items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Kind kind{};
        std::shared_ptr<Object> object;
        if (FindHandleAnyKind(reinterpret_cast<std::uintptr_t>(objects[i]), kind, object) != DI_OK)
            return AtPosition(DI_E_INVALID_HANDLE, "A null, closed or unknown handle", i);
        switch (kind) {
        case Kind::mutex:
            list.items.emplace_back(static_cast<DIHandleSync&>(ValueOf<DIMutex>(object)));
            break;
        case Kind::semaphore:
            list.items.emplace_back(static_cast<DIHandleSync&>(ValueOf<DISemaphore>(object)));
            break;
        case Kind::event:
            list.items.emplace_back(ValueOf<DIEvent>(object));
            break;
        case Kind::child: {
            const DIChildProcess& child = ValueOf<DIChildProcess>(object);
            const HANDLE process = child.Handle();
            if (child.Id() == 0)
                return AtPosition(DI_E_NOT_STARTED, "A child not yet started", i);
            // A started child has a handle, but on POSIX systems whose
            // kernel has no pidfd_open.
            if (process == nullptr)
                return AtPosition(DI_E_SYSTEM, "A child the system gives no handle to wait on", i);
            list.items.emplace_back(process);
            break;
        }
        case Kind::regkey_watch:
            list.items.emplace_back(ValueOf<DIRegKeyWatch>(object));
            break;
        default:
            return AtPosition(DI_E_WRONG_HANDLE_KIND, "A handle of no waitable kind", i);
        }
        list.held.push_back(std::move(object));
    }
    return DI_OK;
}

di_status TimedOut() {
    return Fail(DI_E_TIMEOUT, "No object was signalled in time");
}

} // namespace

extern "C" {

di_status DI_CALL di_wait_any(void* const* objects, size_t count, uint32_t timeout, size_t* index,
                              int* abandoned) {
    return Run([&]() -> di_status {
        WaitList list;
        if (di_status s = Collect(objects, count, list); s != DI_OK)
            return s;
        const DIWaitResult result = DIWaitAny(list.items.data(), list.items.size(), timeout);
        if (result.TimedOut())
            return TimedOut();
        if (index != nullptr)
            *index = static_cast<size_t>(result.index);
        if (abandoned != nullptr)
            *abandoned = result.abandoned;
        return DI_OK;
    });
}

di_status DI_CALL di_wait_all(void* const* objects, size_t count, uint32_t timeout,
                              int* abandoned) {
    return Run([&]() -> di_status {
        WaitList list;
        if (di_status s = Collect(objects, count, list); s != DI_OK)
            return s;
        const DIWaitResult result = DIWaitAll(list.items.data(), list.items.size(), timeout);
        if (result.TimedOut())
            return TimedOut();
        if (abandoned != nullptr)
            *abandoned = result.abandoned;
        return DI_OK;
    });
}

} // extern "C"
