// Test helper: the second process of the POSIX sync tests. The first
// argument names its part, the others object names; it coordinates with
// the test through named events only and reports through its exit code: 0
// when everything went as expected, another value naming the step that did
// not (sem-fill: the number of units it gave back).
//
//   own-mutex MUTEX READY GO     own MUTEX (made or opened); set READY; wait
//                                for GO; end still owning it
//   hold KIND NAME READY GO      open or make the mutex, semaphore or event
//                                NAME; set READY; wait for GO (or be killed)
//   sem-fill SEMAPHORE           give units back until the maximum refuses
//   wait-event EVENT ACK         wait for EVENT, then set ACK
//   release GO SEMAPHORE EVENT   wait for GO; give one unit back to
//                                SEMAPHORE; set EVENT
//   handshake waiter|signaller PID FIRST SECOND COUNT
//                                COUNT handshake Waits or Signals
// Every wait is bounded by the one guard timeout.
#include "di/DIEvent.h"
#include "di/DIHandshake.h"
#include "di/DIMutex.h"
#include "di/DISemaphore.h"
#include "posix/sync/SyncSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

using ditest::kGuard;
using ditest::SetNamed;
using ditest::WaitNamed;

int Hold(const char* kind, const char* name, const char* ready, const char* go) {
    if (!std::strcmp(kind, "mutex")) {
        DIMutex mutex(DIMutex::unlocked, name, DIMutex::create_or_open);
        return SetNamed(ready) && WaitNamed(go) ? 0 : 20;
    }
    if (!std::strcmp(kind, "semaphore")) {
        DISemaphore semaphore(5, name, 0);
        return semaphore.Handle() && SetNamed(ready) && WaitNamed(go) ? 0 : 21;
    }
    DIEvent event;
    try {
        event.Create(name, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    } catch (const DIEventE&) {
        event.Open(name, DIEvent::all_access, DIEvent::no_inherit);
    }
    return SetNamed(ready) && WaitNamed(go) ? 0 : 22;
}

int Run(int argc, char** argv) {
    const char* part = argc > 1 ? argv[1] : "";
    if (!std::strcmp(part, "own-mutex") && argc == 5) {
        DIMutex mutex(DIMutex::locked, argv[2], DIMutex::create_or_open);
        if (!mutex.Lock(kGuard))
            return 11;
        return SetNamed(argv[3]) && WaitNamed(argv[4]) ? 0 : 12;
    }
    if (!std::strcmp(part, "hold") && argc == 6)
        return Hold(argv[2], argv[3], argv[4], argv[5]);
    if (!std::strcmp(part, "sem-fill") && argc == 3) {
        DISemaphore semaphore(1, argv[2], 0); // opened: its own counts stand
        int given = 0;
        while (given < 100 && semaphore.Unlock())
            ++given;
        return given;
    }
    if (!std::strcmp(part, "wait-event") && argc == 4) {
        DIEvent event(argv[2], DIEvent::synchronize, DIEvent::no_inherit);
        return event.Wait(kGuard) && SetNamed(argv[3]) ? 0 : 13;
    }
    if (!std::strcmp(part, "release") && argc == 5) {
        if (!WaitNamed(argv[2]))
            return 14;
        DISemaphore semaphore(1, argv[3], 0);
        return semaphore.Unlock() && SetNamed(argv[4]) ? 0 : 15;
    }
    if (!std::strcmp(part, "handshake") && argc == 7) {
        const bool signals = !std::strcmp(argv[2], "signaller");
        DIHandshake handshake(std::strtoul(argv[3], nullptr, 10), argv[4], argv[5],
                              signals ? DIHandshake::signaller : DIHandshake::waiter);
        const long count = std::atol(argv[6]);
        for (long i = 0; i < count; ++i) {
            if (signals)
                handshake.Signal(kGuard);
            else
                handshake.Wait(kGuard);
        }
        return 0;
    }
    return 10;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (DIHandshake::exception_reason r) {
        return 30 + r;
    } catch (const DIE& e) {
        return 40 + e.Reason();
    }
}
