/*
 * Owns a waitable handle for the lock classes built on it and turns a wait on it into Lock.
 * Copying and assigning duplicate the handle, so each object closes its own; s_hInvalid marks an
 * object that holds none. Each Lock also records in abandoned_ whether the wait found the object
 * abandoned.
 */
#include "di/DIHandleSync.h"

#include "internal/posix/Waitable.h"

#include <utility>

namespace detail = di::detail;

HANDLE DIHandleSync::s_hInvalid = nullptr;

namespace {

// Closes the handle held (never s_hInvalid) and leaves s_hInvalid in its place.
void CloseHeld(HANDLE& handle) {
    const detail::OwnedWaitableHandle held(std::exchange(handle, DIHandleSync::s_hInvalid));
}

} // namespace

DIHandleSync::DIHandleSync(HANDLE handle) : handle_(handle), abandoned_(0) {}

DIHandleSync::DIHandleSync(const DIHandleSync& other)
    : DISync(), handle_(s_hInvalid), abandoned_(0) {
    Duplicate(other);
}

DIHandleSync::~DIHandleSync() {
    CloseHeld(handle_);
}

int DIHandleSync::Lock(unsigned long timeout) {
    std::uint32_t access = 0;
    detail::Waitable* object = detail::HandleObject(handle_, &access);
    // An event's handle waits only with synchronize access, as on Windows.
    if (!object ||
        (object->Kind() == detail::WaitableKind::event && !(access & detail::kAccessSynchronize))) {
        abandoned_ = 0;
        return 0;
    }
    const detail::Taken taken = object->Wait(timeout);
    // An abandoned object has still been acquired, so Lock returns 1 for it and abandoned_ is what
    // tells the caller.
    abandoned_ = taken == detail::Taken::abandoned ? 1 : 0;
    return taken != detail::Taken::no ? 1 : 0;
}

DISync& DIHandleSync::operator=(const DIHandleSync& other) {
    if (this != &other) {
        CloseHeld(handle_);
        Duplicate(other);
    }
    return *this;
}

// Overwrites handle_ without closing it, so callers must have emptied it first. A failed
// duplication leaves s_hInvalid and throws nothing.
void DIHandleSync::Duplicate(const DIHandleSync& other) {
    const HANDLE copy =
        other.handle_ != s_hInvalid ? detail::DuplicateHandle(other.handle_) : nullptr;
    handle_ = copy ? copy : s_hInvalid;
}
