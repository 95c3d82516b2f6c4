// DIEvent is a Win32 event object, named (shared between processes) or
// unnamed: create a new one or open an existing one by name, then set,
// reset, pulse, test and wait on it. It owns its handle and closes it once;
// copies hold their own duplicate. Create and Open throw DIEventE; the other
// operations never throw and return 0 when the object holds no event.
#pragma once

#include "di/DIEventE.h"
#include "di/DIExport.h"

#include "di/DIWin32Types.h"

class DI_API DIEvent {
public:
    /// Only manual_reset (1) gives a manual-reset event.
    enum reset_option : int { auto_reset, manual_reset };
    /// The state of a created event; only initially_set (1) gives a set one.
    enum mode : int { initially_reset, initially_set };
    /// A Win32 event access mask, passed to the system unchanged; combine
    /// members with a cast, e.g. access(modify_state | synchronize).
    enum access : unsigned long {
        modify_state = 0x0002,  ///< EVENT_MODIFY_STATE: Set, Reset, Pulse
        synchronize = 0x100000, ///< SYNCHRONIZE: Wait, IsSet
        all_access = 0x1F0003   ///< EVENT_ALL_ACCESS
    };
    /// inherit (0): child processes inherit the handle; any other value not.
    enum inherit_option : int { inherit, no_inherit };

    /// Holds no event.
    DIEvent();
    /// Create(name, reset, initial, security).
    DIEvent(const char* name, reset_option reset, mode initial, SECURITY_ATTRIBUTES* security);
    /// Open(name, access, inherit).
    DIEvent(const char* name, access access, inherit_option inherit);
    /// A duplicate of other's handle (inheritable, same access); no event
    /// when it cannot be duplicated.
    DIEvent(const DIEvent& other);
    /// Closes the held handle, then holds a duplicate of other's (no event
    /// on failure). Assignment to itself does nothing.
    DIEvent& operator=(const DIEvent& other);
    /// Closes the handle if there is one.
    ~DIEvent();

    /// Creates a new event of the name (unnamed when null) in place of any
    /// event held (which is closed). Throws DIEventE: the translated system code when creation
    /// fails; already_exists when the name was taken, in which case the
    /// existing event is not adopted. After a throw the object holds no event.
    /// On POSIX systems: named as DIMutex says, security unused; a name that
    /// cannot be an event gives name_has_backslash or name_too_long, one that
    /// another kind holds uninitialized, another user's file access_denied.
    void Create(const char* name, reset_option reset, mode initial, SECURITY_ATTRIBUTES* security);
    /// Opens the existing event of the name with the access mask, in place
    /// of any event held (which is closed; it may be the same event). Throws DIEventE
    /// does_not_exist when it cannot be opened, whatever the system's reason; the object then holds
    /// no event. On POSIX systems: inherit has no effect; the access mask
    /// is kept as on Windows (Set, Reset and Pulse need modify_state, waits
    /// synchronize).
    void Open(const char* name, access access, inherit_option inherit);

    /// SetEvent, ResetEvent, PulseEvent: 1 on success, else 0. On POSIX
    /// systems: Pulse releases the waits begun before it (every one for a
    /// manual event, one for an automatic one), then leaves the event reset.
    int Set() noexcept;
    int Reset() noexcept;
    int Pulse() noexcept;
    /// 1 when the event is set, tested without waiting; testing resets a set
    /// auto-reset event, as any successful wait does.
    int IsSet() noexcept;
    /// 1 when the event became set within timeout ms, else 0.
    int Wait(unsigned long timeout) noexcept;

    /// The handle itself, still owned by this object.
    operator void*() noexcept;
    /// A new handle to the same event (inheritable, same access) that the
    /// caller owns and must close; null when it cannot be made.
    operator void*() const noexcept;

private:
    static constexpr HANDLE s_ILLEGAL_EVENT_HANDLE = nullptr;

    void Close();

    HANDLE handle_;
};
