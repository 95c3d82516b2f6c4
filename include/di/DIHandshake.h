// DIHandshake is a two-party protocol, usually between two processes, on a
// pair of named auto-reset events. The signaller's Signal sets the first
// event and waits for the second; the waiter's Wait waits for the first and
// then sets the second. Each side also waits on the partner's process, so a
// wait ends early when the partner ends. A signal set before the waiter
// waits stays pending until it does, and a signal or an acknowledgement
// given just before the partner ended is still taken, not reported as
// process_ended. Both parties name the same two events
// in the same order, each naming the other's process.
//
// Failures are thrown as an exception_reason value (catch it by value);
// a DIEventE from opening the events passes through. A handshake is never
// copied; one that threw from Signal or Wait stays usable.
//
// On POSIX systems the partner process is watched through a pidfd (Linux
// 5.3 or later; without one, or for a process id that names none,
// Initialize throws invalid_process): its end is noticed within 10 ms,
// the events at once. Initialize(HANDLE) takes a handle of the library's
// (a process's, or any object a wait takes).
//
// Example: examples/mutex/main.cpp
#pragma once

#include "di/DIEvent.h"
#include "di/DIExport.h"

#include "di/DIWin32Types.h"

class DI_API DIHandshake {
public:
    /// signaller (0) calls Signal; any other value acts as waiter, which
    /// calls Wait.
    enum direction : int { signaller, waiter };
    /// Thrown by value, as the exception object itself.
    enum exception_reason {
        invalid_process, ///< the partner process cannot be opened
        process_ended,   ///< the partner process ended while this side waited
        timed_out,       ///< the partner did not answer within the timeout
        wait_failed      ///< the wait itself failed (e.g. never initialised)
    };

    /// Empty: Signal and Wait throw wait_failed until Initialize.
    DIHandshake();
    /// Initialize with these arguments. After a throw nothing stays open.
    DIHandshake(unsigned long process_id, const char* first, const char* second,
                direction direction);
    DIHandshake(HANDLE process, const char* first, const char* second, direction direction);
    /// The partner is this process, so no wait ends with process_ended.
    DIHandshake(const char* first, const char* second, direction direction);
    DIHandshake(const DIHandshake&) = delete;
    DIHandshake& operator=(const DIHandshake&) = delete;
    /// Closes the partner-process handle and both events.
    ~DIHandshake();

    /// Opens the partner process by id (SYNCHRONIZE) and goes on as below;
    /// throws invalid_process when it cannot be opened. No handle of the
    /// call stays open however it ends.
    void Initialize(unsigned long process_id, const char* first, const char* second,
                    direction direction);
    /// Drops what the handshake held, keeps its own duplicate of the process
    /// handle (which stays the caller's) and opens both events, creating
    /// those that do not exist yet, each with the access this side needs.
    /// Throws invalid_process for a null or unusable process handle and
    /// passes on DIEventE; after a throw the handshake is empty.
    void Initialize(HANDLE process, const char* first, const char* second, direction direction);

    /// Signaller: sets the first event, then waits up to timeout ms for the
    /// acknowledgement. Throws process_ended, timed_out or wait_failed; a
    /// signal that timed out stays pending for the waiter.
    void Signal(unsigned long timeout);
    /// Waiter: waits up to timeout ms for the signal, then acknowledges it.
    /// Throws process_ended, timed_out or wait_failed.
    void Wait(unsigned long timeout);

private:
    /// Makes sure the named event exists (new ones are auto-reset and not
    /// set), then opens it into event with the access.
    static void OpenEventA(DIEvent& event, const char* name, DIEvent::access access);
    void DoWait(unsigned long timeout);
    void Clear();

    DIEvent first_;
    DIEvent second_;
    HANDLE waitPair_[2]; ///< [0] the partner process (owned), [1] the awaited event
};
