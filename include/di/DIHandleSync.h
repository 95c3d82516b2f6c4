// DIHandleSync is a DISync over a waitable Win32 handle that it owns and
// closes once: Lock waits on the handle and notes whether it met an
// abandoned mutex. Copies hold their own duplicate of the handle (so share
// the kernel object); a copy that cannot be duplicated holds s_hInvalid and
// every Lock on it fails. Derived classes say what Unlock means.
//
// On POSIX systems a handle is an entry of the library's own handle table
// (a small non-null value, not a file descriptor) over an object the
// library owns; a closed handle fails every call, as on Windows. Handles
// are not inherited by child processes: they open named objects by name.
#pragma once

#include "di/DIExport.h"
#include "di/DISync.h"

#include "di/DIWin32Types.h"

class DI_API DIHandleSync : public DISync {
public:
    /// The value that means "no handle" (null); a handle equal to it is never
    /// closed. The library only reads it.
    static HANDLE s_hInvalid;

    /// Adopts handle (closed by the destructor); abandoned flag 0.
    explicit DIHandleSync(HANDLE handle = s_hInvalid);
    /// Holds a duplicate of other's handle (inheritable, same access), or
    /// s_hInvalid when it cannot be duplicated. Error state clear, flag 0.
    DIHandleSync(const DIHandleSync& other);

    /// Waits on the handle: 1 when it is signalled or an abandoned mutex was
    /// taken, 0 on timeout or failure (also for s_hInvalid). Sets the
    /// abandoned flag to 1 for an abandoned mutex, else to 0.
    int Lock(unsigned long timeout) override;
    /// Closes the handle unless it is s_hInvalid.
    ~DIHandleSync() override;
    /// Closes this object's handle and holds a duplicate of other's
    /// (s_hInvalid on failure); error state and abandoned flag stay.
    /// Assignment to itself does nothing.
    virtual DISync& operator=(const DIHandleSync& other);

    /// The handle held; still owned by this object.
    HANDLE Handle() const { return handle_; }
    /// 1 when the last Lock took an abandoned mutex, else 0.
    int WasAbandoned() const { return abandoned_; }

protected:
    /// Stores a new handle without closing the old one.
    void Handle(HANDLE handle) { handle_ = handle; }

private:
    // DIWaitAny and DIWaitAll note abandonment as Lock does.
    friend class DIWaitSet;

    /// Replaces the handle by a duplicate of other's, or s_hInvalid.
    void Duplicate(const DIHandleSync& other);

    HANDLE handle_;
    int abandoned_;
};
