// The one owner of a system resource (a handle, a key, a module, a FILE*):
// it closes what it holds once, when it is reset, reassigned or destroyed,
// and hands it on with Release. What a resource is and how it closes is a
// traits class:
//
//   struct Traits {
//       using pointer = ...;                       // the resource's type
//       static pointer Invalid() noexcept;         // the value held when empty
//       static bool IsValid(pointer) noexcept;     // false for every empty value
//       static void Close(pointer) noexcept;       // closes a valid resource
//   };
//
// The Windows traits (Win32Handles.h) keep GetLastError() across the close,
// so an error path can close first and report the system's code after.
#pragma once

#include <utility>

namespace di::detail {

template <class Traits> class UniqueResource {
public:
    using pointer = typename Traits::pointer;

    UniqueResource() noexcept : value_(Traits::Invalid()) {}
    /// Takes ownership of value (which may be an empty value).
    explicit UniqueResource(pointer value) noexcept : value_(value) {}
    UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    /// The resource held, still owned here.
    pointer Get() const noexcept { return value_; }
    /// True when a valid resource is held.
    bool IsValid() const noexcept { return Traits::IsValid(value_); }
    explicit operator bool() const noexcept { return IsValid(); }

    /// Gives the resource up without closing it; this object is empty after.
    pointer Release() noexcept {
        const pointer value = value_;
        value_ = Traits::Invalid();
        return value;
    }
    /// Closes the resource held (if valid) and takes value instead.
    void Reset(pointer value = Traits::Invalid()) noexcept {
        const pointer old = value_;
        value_ = value;
        if (Traits::IsValid(old) && old != value)
            Traits::Close(old);
    }
    /// Closes what is held and returns the address of the empty slot, for a
    /// system call that returns its resource through an out-parameter.
    pointer* Receive() noexcept {
        Reset();
        return &value_;
    }

private:
    pointer value_;
};

} // namespace di::detail
