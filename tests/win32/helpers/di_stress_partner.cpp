// Test helper: the second process of the stress tests. The first argument
// names the part it plays; the others are kernel object names and counts.
// It coordinates with the test through named events only and reports
// through its exit code: 0 when everything went as expected, another value
// naming the step that did not.
//
//   abandon MUTEX MINE THEIRS ROUNDS   ROUNDS turns, each begun when the
//       test sets MINE and ended by setting THEIRS. In even turns a thread
//       of this process takes MUTEX and ends holding it; in odd turns this
//       process takes it back from the test's abandoning thread (it must be
//       reported abandoned) and releases it.
//   end-owning MUTEX READY             take MUTEX (made if missing), set
//       READY and end still holding it.
//   first-use READY GO THREADS         THREADS threads wait together for the
//       manual-reset event GO, then all make the first use of the OS version
//       cache and of the six registry roots at once; every thread must get
//       the same root objects, holding the predefined keys, and the version
//       the system reports.
#include "di/DIEvent.h"
#include "support/NamedEvents.h"
#include "di/DIMutex.h"
#include "di/DIOSInfo.h"
#include "di/DIRegKey.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using ditest::kGuard;
using ditest::SetNamed;
using ditest::WaitNamed;

// Takes the mutex on a thread of its own, which then ends holding it: the
// system marks the mutex abandoned.
int AbandonOnAThread(const char* name) {
    int taken = 0;
    std::thread([&] {
        DIMutex mutex(DIMutex::unlocked, name, DIMutex::create_or_open);
        taken = mutex.Lock(kGuard);
    }).join();
    return taken;
}

int Abandon(char** argv) {
    const char* name = argv[2];
    const long rounds = std::atol(argv[5]);
    DIMutex mutex(DIMutex::unlocked, name, DIMutex::create_or_open);
    for (long r = 0; r < rounds; ++r) {
        if (!WaitNamed(argv[3]))
            return 10;
        if (r % 2 == 0) {
            if (!AbandonOnAThread(name))
                return 11;
        } else {
            if (mutex.Lock(kGuard) != 1)
                return 12;
            if (mutex.WasAbandoned() != 1)
                return 13;
            if (mutex.Unlock() != 1)
                return 14;
        }
        SetNamed(argv[4]);
    }
    return 0;
}

int EndOwning(char** argv) {
    DIMutex mutex(DIMutex::unlocked, argv[2], DIMutex::create_or_open);
    if (mutex.Lock(kGuard) != 1)
        return 20;
    SetNamed(argv[3]);
    return 0; // the process ends holding the mutex
}

// Reaches the key a root object holds.
struct KeyOf : DIRegKey {
    explicit KeyOf(const DIRegKey& key) : DIRegKey(key) {}
    HKEY Held() const { return Key(); }
};

struct Seen {
    const DIRegKey* roots[6] = {};
    HKEY keys[6] = {};
    unsigned long major = 0, minor = 0, build = 0;
    int platform = -1;
    int failed = 0;
};

int FirstUse(char** argv) {
    const int threads = std::atoi(argv[4]);
    DIEvent go(argv[3], DIEvent::synchronize, DIEvent::no_inherit);
    std::vector<Seen> seen(threads);
    std::atomic<int> waiting{0};
    DIEvent allWaiting(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            DIEvent mine(go);
            if (++waiting == threads)
                allWaiting.Set();
            if (!mine.Wait(kGuard)) {
                seen[t].failed = 1;
                return;
            }
            try {
                Seen& s = seen[t];
                // Half the threads start with the roots, half with the version.
                if (t % 2 == 0) {
                    s.major = DIOSMajorVersion();
                    s.platform = DIOSPlatform();
                }
                const DIRegKey* roots[6] = {&DIRegKey::Classes(),      &DIRegKey::CurrentConfig(),
                                            &DIRegKey::CurrentUser(),  &DIRegKey::DynamicData(),
                                            &DIRegKey::LocalMachine(), &DIRegKey::Users()};
                for (int k = 0; k < 6; ++k) {
                    s.roots[k] = roots[k];
                    s.keys[k] = KeyOf(*roots[k]).Held();
                }
                s.major = DIOSMajorVersion();
                s.minor = DIOSMinorVersion();
                s.build = DIOSBuild();
                s.platform = DIOSPlatform();
            } catch (...) {
                seen[t].failed = 2;
            }
        });
    }
    // Every thread is about to wait: let the test start the race.
    if (!allWaiting.Wait(kGuard))
        return 29;
    SetNamed(argv[2]);
    for (std::thread& worker : workers)
        worker.join();

    OSVERSIONINFOA os{};
    os.dwOSVersionInfoSize = sizeof os;
    if (!GetVersionExA(&os))
        return 30;
    const HKEY predefined[6] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
                                HKEY_DYN_DATA,     HKEY_LOCAL_MACHINE,  HKEY_USERS};
    for (const Seen& s : seen) {
        if (s.failed)
            return 30 + s.failed;
        for (int k = 0; k < 6; ++k) {
            if (s.roots[k] != seen[0].roots[k])
                return 40 + k; // two objects for one root
            if (k != 3 && s.keys[k] != predefined[k])
                return 50 + k; // a root that does not hold its key
        }
        if (s.major != os.dwMajorVersion || s.minor != os.dwMinorVersion ||
            s.build != os.dwBuildNumber || s.platform != static_cast<int>(os.dwPlatformId) + 1)
            return 60;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 6 && !std::strcmp(argv[1], "abandon"))
            return Abandon(argv);
        if (argc == 4 && !std::strcmp(argv[1], "end-owning"))
            return EndOwning(argv);
        if (argc == 5 && !std::strcmp(argv[1], "first-use"))
            return FirstUse(argv);
        return 2;
    } catch (const DIE& e) {
        return 100 + e.Reason();
    } catch (...) {
        return 99;
    }
}
