// The one owner of a system resource (a handle, a key, a module, a FILE*):
// it closes what it holds once, when it is reset, reassigned or destroyed,
// hands it on with Release, and closes it on request with Close, which says
// whether the system did. What a resource is and how it closes is a traits
// class:
//
//   struct Traits {
//       using pointer = ...;                       // the resource's type
//       using ErrorKeeper = ...;                   // kept across a quiet close
//       static pointer Invalid() noexcept;         // the value held when empty
//       static bool IsValid(pointer) noexcept;     // false for every empty value
//       static bool Close(pointer) noexcept;       // closes a valid resource
//   };
//
// A close the caller did not ask to hear about (Reset, reassignment, the
// destructor) runs with an ErrorKeeper alive: the Windows traits
// (Win32Handles.h) keep GetLastError() across it, so an error path can close
// first and report the system's code after.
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
    /// The result is the caller's to own: dropping it would leak.
    [[nodiscard]] pointer Release() noexcept {
        const pointer value = value_;
        value_ = Traits::Invalid();
        return value;
    }
    /// Closes the resource held (if valid) and takes value instead.
    void Reset(pointer value = Traits::Invalid()) noexcept {
        const pointer old = value_;
        value_ = value;
        if (Traits::IsValid(old) && old != value) {
            [[maybe_unused]] const typename Traits::ErrorKeeper keep;
            Traits::Close(old);
        }
    }
    /// Closes the resource now: true when the system closed it (or nothing
    /// was held), false when it refused, with its error left as it set it.
    /// Empty afterwards either way.
    bool Close() noexcept {
        const pointer value = Release();
        return !Traits::IsValid(value) || Traits::Close(value);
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
