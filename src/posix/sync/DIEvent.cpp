/*
 * Wraps one event handle, which the object owns and closes. Create and Open get the new handle
 * first, then close the old one, then report failure by throwing, so a failed call leaves the
 * object without an event. Set, Reset, Pulse and Wait report failure by returning 0 instead.
 * Copies hold their own duplicated handle to the same event.
 */
#include "di/DIEvent.h"

#include "internal/posix/Waitable.h"
#include "posix/sync/KernelObjects.h"

#include <utility>

namespace detail = di::detail;

namespace {

// A duplicate with the same access, or null.
HANDLE Duplicate(HANDLE handle) noexcept {
    return handle ? detail::DuplicateHandle(handle) : nullptr;
}

} // namespace

DIEvent::DIEvent() : handle_(s_ILLEGAL_EVENT_HANDLE) {}

DIEvent::DIEvent(const char* name, reset_option reset, mode initial, SECURITY_ATTRIBUTES* security)
    : handle_(s_ILLEGAL_EVENT_HANDLE) {
    // If this throws, the destructor does not run, but handle_ has been given no handle by then,
    // so nothing leaks.
    Create(name, reset, initial, security);
}

DIEvent::DIEvent(const char* name, access access, inherit_option inherit)
    : handle_(s_ILLEGAL_EVENT_HANDLE) {
    Open(name, access, inherit);
}

DIEvent::DIEvent(const DIEvent& other) : handle_(Duplicate(other.handle_)) {}

DIEvent& DIEvent::operator=(const DIEvent& other) {
    // Without this test, self-assignment would close the handle and then try to duplicate it.
    if (this != &other) {
        Close();
        handle_ = Duplicate(other.handle_);
    }
    return *this;
}

DIEvent::~DIEvent() {
    Close();
}

void DIEvent::Create(const char* name, reset_option reset, mode initial, SECURITY_ATTRIBUTES*) {
    const detail::KernelResult made =
        detail::CreateEventObject(name, reset == manual_reset, initial == initially_set);
    // The old event goes only now, so that a name it holds is still taken.
    Close();
    if (!made.handle)
        throw DIEventE(made.error, __FILE__, __LINE__, nullptr);
    // Owns the new handle until Release, so the throw for a name already in use closes it.
    detail::OwnedWaitableHandle handle(made.handle);
    if (made.existed)
        throw DIEventE(DIEventE::already_exists, __FILE__, __LINE__, nullptr);
    handle_ = handle.Release();
}

void DIEvent::Open(const char* name, access access, inherit_option) {
    const detail::KernelResult opened =
        detail::OpenEventObject(name, static_cast<std::uint32_t>(access));
    // The old event goes only now: it may be the very event being opened.
    Close();
    if (!opened.handle)
        throw DIEventE(DIEventE::does_not_exist, __FILE__, __LINE__, nullptr);
    handle_ = opened.handle;
}

int DIEvent::Set() noexcept {
    return detail::ChangeEvent(handle_, detail::EventChange::set) ? 1 : 0;
}

int DIEvent::Reset() noexcept {
    return detail::ChangeEvent(handle_, detail::EventChange::reset) ? 1 : 0;
}

int DIEvent::Pulse() noexcept {
    return detail::ChangeEvent(handle_, detail::EventChange::pulse) ? 1 : 0;
}

int DIEvent::IsSet() noexcept {
    // A poll is a real wait with no timeout, so a success on an auto-reset event also takes its
    // signal.
    return Wait(0);
}

int DIEvent::Wait(unsigned long timeout) noexcept {
    std::uint32_t access = 0;
    detail::Waitable* object = detail::HandleObject(handle_, &access);
    if (!object || !(access & detail::kAccessSynchronize))
        return 0;
    return object->Wait(timeout) == detail::Taken::yes ? 1 : 0;
}

// Lends the handle: the event still owns it, and it stops being valid at the next Close, Create,
// Open or assignment.
DIEvent::operator void*() noexcept {
    return handle_;
}

// Unlike the non-const conversion, this makes a new handle on each call, which the caller must
// close.
DIEvent::operator void*() const noexcept {
    return Duplicate(handle_);
}

void DIEvent::Close() {
    const detail::OwnedWaitableHandle held(std::exchange(handle_, s_ILLEGAL_EVENT_HANDLE));
}
