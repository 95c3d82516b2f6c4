#include "di/DIEvent.h"

#include "internal/HandleDuplicate.h"

#include <utility>

namespace {

using di::detail::OwnedHandle;

// An inheritable duplicate with the same access, or null.
HANDLE Duplicate(HANDLE handle) noexcept {
    return di::detail::DuplicateSameAccess(handle).Release();
}

} // namespace

DIEvent::DIEvent() : handle_(s_ILLEGAL_EVENT_HANDLE) {}

DIEvent::DIEvent(const char* name, reset_option reset, mode initial, SECURITY_ATTRIBUTES* security)
    : handle_(s_ILLEGAL_EVENT_HANDLE) {
    Create(name, reset, initial, security);
}

DIEvent::DIEvent(const char* name, access access, inherit_option inherit)
    : handle_(s_ILLEGAL_EVENT_HANDLE) {
    Open(name, access, inherit);
}

DIEvent::DIEvent(const DIEvent& other) : handle_(Duplicate(other.handle_)) {}

DIEvent& DIEvent::operator=(const DIEvent& other) {
    if (this != &other) {
        Close();
        handle_ = Duplicate(other.handle_);
    }
    return *this;
}

DIEvent::~DIEvent() {
    Close();
}

void DIEvent::Create(const char* name, reset_option reset, mode initial,
                     SECURITY_ATTRIBUTES* security) {
    OwnedHandle event(CreateEventA(security, reset == manual_reset ? TRUE : FALSE,
                                   initial == initially_set ? TRUE : FALSE, name));
    const DWORD error = GetLastError();
    // The old event goes only now, so that a name it holds is still taken.
    Close();
    if (!event)
        throw DIEventE(static_cast<unsigned long>(error), __FILE__, __LINE__, nullptr);
    if (error == ERROR_ALREADY_EXISTS)
        throw DIEventE(DIEventE::already_exists, __FILE__, __LINE__, nullptr);
    handle_ = event.Release();
}

void DIEvent::Open(const char* name, access access, inherit_option inherit) {
    OwnedHandle event(
        OpenEventA(static_cast<DWORD>(access), inherit == DIEvent::inherit ? TRUE : FALSE, name));
    // The old event goes only now: it may be the very event being opened.
    Close();
    if (!event)
        throw DIEventE(DIEventE::does_not_exist, __FILE__, __LINE__, nullptr);
    handle_ = event.Release();
}

int DIEvent::Set() noexcept {
    return handle_ && SetEvent(handle_) ? 1 : 0;
}

int DIEvent::Reset() noexcept {
    return handle_ && ResetEvent(handle_) ? 1 : 0;
}

int DIEvent::Pulse() noexcept {
    return handle_ && PulseEvent(handle_) ? 1 : 0;
}

int DIEvent::IsSet() noexcept {
    return Wait(0);
}

int DIEvent::Wait(unsigned long timeout) noexcept {
    return handle_ && WaitForSingleObject(handle_, timeout) == WAIT_OBJECT_0 ? 1 : 0;
}

DIEvent::operator void*() noexcept {
    return handle_;
}

DIEvent::operator void*() const noexcept {
    return Duplicate(handle_);
}

void DIEvent::Close() {
    const OwnedHandle closing(std::exchange(handle_, s_ILLEGAL_EVENT_HANDLE));
}
