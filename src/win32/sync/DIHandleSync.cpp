#include "di/DIHandleSync.h"

#include "internal/HandleDuplicate.h"

#include <utility>

using di::detail::OwnedHandle;

HANDLE DIHandleSync::s_hInvalid = nullptr;

namespace {

// Closes the handle held (never s_hInvalid) and leaves s_hInvalid in its place.
void CloseHeld(HANDLE& handle) {
    const HANDLE held = std::exchange(handle, DIHandleSync::s_hInvalid);
    if (held != DIHandleSync::s_hInvalid) {
        const OwnedHandle closing(held);
    }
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
    const DWORD r = WaitForSingleObject(handle_, timeout);
    abandoned_ = r == WAIT_ABANDONED ? 1 : 0;
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED ? 1 : 0;
}

DISync& DIHandleSync::operator=(const DIHandleSync& other) {
    if (this != &other) {
        CloseHeld(handle_);
        Duplicate(other);
    }
    return *this;
}

void DIHandleSync::Duplicate(const DIHandleSync& other) {
    OwnedHandle copy;
    if (other.handle_ != s_hInvalid)
        copy = di::detail::DuplicateSameAccess(other.handle_);
    handle_ = copy ? copy.Release() : s_hInvalid;
}
