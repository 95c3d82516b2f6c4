// The handle table of the C interface. A handle is a number the table gave
// out, never an address: a handle that was closed, or never made, is not in
// the table, and one of another kind is told apart by the kind kept beside
// the object. Numbers are not reused, so a stale handle stays invalid.
// Objects are held by shared pointer: a call that found its object keeps it
// alive while another thread closes the handle.
#pragma once

#include "capi/CApiBoundary.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace di::capi {

/// The kinds of handle of di.h.
enum class Kind { url = 1, regkey, mutex, semaphore, event, version, dll, child, regkey_watch };

/// The base of every object held in the table.
struct Object {
    virtual ~Object() = default;
};

/// An object of type T held in the table.
template <class T> struct Held : Object {
    template <class... Args> explicit Held(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
};

/// Adds object under a new handle; throws std::bad_alloc.
std::uintptr_t AddHandle(Kind kind, std::shared_ptr<Object> object);
/// The object of handle into out: DI_OK, or DI_E_INVALID_HANDLE /
/// DI_E_WRONG_HANDLE_KIND recorded.
di_status FindHandle(std::uintptr_t handle, Kind kind, std::shared_ptr<Object>& out) noexcept;
/// The object of handle into out and its kind into kind, whatever the
/// kind (for calls that take several kinds): DI_OK, or DI_E_INVALID_HANDLE
/// recorded.
di_status FindHandleAnyKind(std::uintptr_t handle, Kind& kind,
                            std::shared_ptr<Object>& out) noexcept;
/// Removes handle (its object goes once no call holds it): DI_OK, or the
/// failures of FindHandle.
di_status RemoveHandle(std::uintptr_t handle, Kind kind) noexcept;

/// Makes a T from args, adds it and stores its handle in *out (as H).
template <class T, class H, class... Args> di_status MakeHandle(Kind kind, H* out, Args&&... args) {
    auto object = std::make_shared<Held<T>>(std::forward<Args>(args)...);
    *out = reinterpret_cast<H>(AddHandle(kind, std::move(object)));
    return DI_OK;
}

/// The T behind handle into out.
template <class T, class H>
di_status Find(H handle, Kind kind, std::shared_ptr<Held<T>>& out) noexcept {
    std::shared_ptr<Object> object;
    const di_status status = FindHandle(reinterpret_cast<std::uintptr_t>(handle), kind, object);
    if (status == DI_OK)
        out = std::static_pointer_cast<Held<T>>(std::move(object));
    return status;
}

template <class H> di_status Remove(H handle, Kind kind) noexcept {
    return RemoveHandle(reinterpret_cast<std::uintptr_t>(handle), kind);
}

/// The body of a function of di.h on one handle: finds the T behind handle
/// (or fails with the lookup's status), then runs body(T&) under Run.
template <class T, class H, class Body> di_status RunOn(H handle, Kind kind, Body&& body) noexcept {
    return Run([&]() -> di_status {
        std::shared_ptr<Held<T>> held;
        if (di_status s = Find(handle, kind, held); s != DI_OK)
            return s;
        return body(held->value);
    });
}

/// The close function of a kind: removes handle under Run.
template <class H> di_status Close(H handle, Kind kind) noexcept {
    return Run([&] { return Remove(handle, kind); });
}

} // namespace di::capi
