// Test helper: the second process of the synchronisation tests. The first
// argument names the part it plays; the others are kernel object names and
// the test's process id. It coordinates with the test through named events
// only, and reports through its exit code: 0 when everything went as
// expected, another value naming the step that did not.
//
//   own-mutex MUTEX READY RELEASE     create MUTEX owned; set READY; wait
//                                     for RELEASE; end still owning it
//   wait PID FIRST SECOND COUNT       COUNT handshake Waits, then check that
//                                     no further signal is pending
//   signal PID FIRST SECOND COUNT     COUNT handshake Signals
//   drop-waiter PID FIRST SECOND READY   join as waiter; set READY; end as
//                                     soon as the signal is set, without
//                                     acknowledging
//   drop-signaller PID FIRST SECOND READY  join as signaller; set READY; end
//   pending PID FIRST SECOND GO       wait for GO; join as waiter; the
//                                     pending signal must be there at once,
//                                     and only one
//   signal-and-end PID FIRST SECOND   join as signaller; Signal without
//                                     waiting for the acknowledgement; end
//   hold-guard MUTEX READY LETGO release|abandon
//                                     hold MUTEX (made owned, or waited for
//                                     when someone else has it), as another
//                                     process's first use would; set READY;
//                                     wait for LETGO; release it, or end
//                                     still owning it
//   current-user                      the first use of this process's
//                                     HKEY_CURRENT_USER root: it must hold
//                                     its key and open Software below it
// Every wait is bounded by the one guard timeout.
#include "di/DIEvent.h"
#include "di/DIHandshake.h"
#include "di/DIMutex.h"
#include "di/DIRegKey.h"
#include "support/NamedEvents.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

using ditest::kGuard;
using ditest::SetNamed;
using ditest::WaitNamed;

DIHandshake::direction Role(const char* part) {
    return std::strstr(part, "signal") ? DIHandshake::signaller : DIHandshake::waiter;
}

int Run(int argc, char** argv) {
    if (argc < 2)
        return 10;
    const char* part = argv[1];
    if (!std::strcmp(part, "own-mutex") && argc == 5) {
        DIMutex mutex(DIMutex::locked, argv[2], DIMutex::create_only);
        SetNamed(argv[3]);
        return WaitNamed(argv[4]) ? 0 : 11;
    }
    if (!std::strcmp(part, "signal-and-end") && argc == 5) {
        DIHandshake handshake(std::strtoul(argv[2], nullptr, 10), argv[3], argv[4],
                              DIHandshake::signaller);
        try {
            handshake.Signal(0);
        } catch (DIHandshake::exception_reason r) {
            return r == DIHandshake::timed_out ? 0 : 17;
        }
        return 18; // nobody could have acknowledged yet
    }
    if (argc < 6)
        return 12;
    const unsigned long parent = std::strtoul(argv[2], nullptr, 10);
    DIHandshake handshake(parent, argv[3], argv[4], Role(part));
    if (!std::strcmp(part, "wait") || !std::strcmp(part, "signal")) {
        const long count = std::atol(argv[5]);
        for (long i = 0; i < count; ++i) {
            if (Role(part) == DIHandshake::signaller)
                handshake.Signal(kGuard);
            else
                handshake.Wait(kGuard);
        }
        if (Role(part) == DIHandshake::signaller)
            return 0;
        try {
            handshake.Wait(0);
        } catch (DIHandshake::exception_reason r) {
            return r == DIHandshake::timed_out ? 0 : 15;
        }
        return 16; // one signal too many
    }
    if (!std::strcmp(part, "drop-waiter")) {
        DIEvent signal(argv[3], DIEvent::synchronize, DIEvent::no_inherit);
        SetNamed(argv[5]);
        return signal.Wait(kGuard) ? 0 : 13;
    }
    if (!std::strcmp(part, "drop-signaller")) {
        SetNamed(argv[5]);
        return 0;
    }
    return 14;
}

int HoldGuard(char** argv) {
    DIMutex guard(DIMutex::locked, argv[2], DIMutex::create_or_open);
    // Owned at once when made here; taken (once more) in either case.
    if (!guard.Lock(kGuard))
        return 50;
    SetNamed(argv[3]);
    if (!WaitNamed(argv[4]))
        return 51;
    if (!std::strcmp(argv[5], "release")) {
        if (!guard.Unlock())
            return 52;
        while (guard.Unlock()) {
        }
    }
    return 0;
}

int CurrentUser() {
    const DIRegKey& root = DIRegKey::CurrentUser();
    if (root.ErrorState() != 0)
        return 60;
    const DIRegKey software(root, "Software", KEY_READ);
    return software.ErrorState() == 0 ? 0 : 61;
}

int RunPending(char** argv) {
    if (!WaitNamed(argv[5]))
        return 20;
    DIHandshake handshake(std::strtoul(argv[2], nullptr, 10), argv[3], argv[4],
                          DIHandshake::waiter);
    handshake.Wait(0); // throws timed_out when the signal was lost
    try {
        handshake.Wait(0);
    } catch (DIHandshake::exception_reason r) {
        return r == DIHandshake::timed_out ? 0 : 21;
    }
    return 22; // a second signal from one Signal
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 6 && !std::strcmp(argv[1], "pending"))
            return RunPending(argv);
        if (argc == 6 && !std::strcmp(argv[1], "hold-guard"))
            return HoldGuard(argv);
        if (argc == 2 && !std::strcmp(argv[1], "current-user"))
            return CurrentUser();
        return Run(argc, argv);
    } catch (DIHandshake::exception_reason r) {
        return 30 + r;
    } catch (const DIE& e) {
        return 40 + e.Reason();
    }
}
