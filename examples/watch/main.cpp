// A service's wait: it reloads its settings when they change and waits on
// its stop event, its settings key and its worker process at once. The
// program starts a second copy of itself as the worker, which changes the
// settings, then deletes them and asks the first to stop. Every wait has a
// timeout.
#include "di/DIChildProcess.h"
#include "di/DICommandLine.h"
#include "di/DIEvent.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyWatch.h"
#include "di/DIWait.h"

#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const unsigned long kTimeout = 10000; // ms

std::string Name(const char* what, unsigned long id) {
    return std::string("di-example-watch-") + what + "-" + std::to_string(id);
}

std::string SettingsPath(unsigned long id) {
    return "Software\\DITest\\" + Name("settings", id);
}

// The worker: a new setting, then (once the service has read it) no
// settings at all, then the stop.
int Worker(unsigned long serviceId) {
    DIEvent reloaded(Name("reloaded", serviceId).c_str(), DIEvent::all_access, DIEvent::no_inherit);
    DIEvent stop(Name("stop", serviceId).c_str(), DIEvent::modify_state, DIEvent::no_inherit);
    {
        DIRegKey settings(DIRegKey::CurrentUser(), SettingsPath(serviceId).c_str(), KEY_SET_VALUE);
        settings.Write("Level", 2ul);
    }
    if (!reloaded.Wait(kTimeout))
        return 1;
    DIRegKey parent(DIRegKey::CurrentUser(), "Software\\DITest", KEY_ALL_ACCESS);
    RWCString failed;
    long status = 0;
    if (!parent.DeleteTree(Name("settings", serviceId).c_str(), 0, failed, status))
        return 2;
    return stop.Set() ? 0 : 3;
}

unsigned long Level(const DIRegKey& root, const std::string& path) {
    DIRegKey settings(root, path.c_str(), KEY_QUERY_VALUE);
    unsigned long level = 0;
    settings.Read("Level", level);
    return level;
}

int Service() {
    const unsigned long id = GetCurrentProcessId();
    const std::string path = SettingsPath(id);
    {
        DIRegKey settings(DIRegKey::CurrentUser(), path.c_str(), KEY_ALL_ACCESS, "", nullptr);
        settings.Write("Level", 1ul);
    }
    std::cout << "settings: Level = " << Level(DIRegKey::CurrentUser(), path) << std::endl;
    DIEvent stop(Name("stop", id).c_str(), DIEvent::manual_reset, DIEvent::initially_reset,
                 nullptr);
    DIEvent reloaded(Name("reloaded", id).c_str(), DIEvent::auto_reset, DIEvent::initially_reset,
                     nullptr);
    // Armed before the worker starts: no change it makes is missed.
    DIRegKeyWatch watch(DIRegKey::CurrentUser(), path.c_str(), DIRegKeyWatch::values,
                        DIRegKeyWatch::key_only, 0);

    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    DICommandLine arguments("");
    arguments.AppendArgument("worker");
    arguments.AppendArgument(std::to_string(id).c_str());
    DIChildProcess worker(std::string(self, length).c_str(), arguments);
    worker.KillOnClose(1);
    worker.Start();

    for (;;) {
        // The watch comes first, so that a change seen together with the
        // stop is read before stopping; once its key is gone it stays
        // signalled, so it leaves the list.
        const bool watching = !watch.Deleted();
        const DIWaitResult woke = watching ? DIWaitAny({watch, stop, worker.Handle()}, kTimeout)
                                           : DIWaitAny({stop, worker.Handle()}, kTimeout);
        if (woke.TimedOut()) {
            std::cout << "nothing happened for " << kTimeout << " ms" << std::endl;
            return 1;
        }
        const int index = watching ? woke.index : woke.index + 1;
        if (index == 0 && watch.Deleted()) {
            std::cout << "settings key deleted" << std::endl;
        } else if (index == 0) {
            std::cout << "settings reloaded: Level = " << Level(DIRegKey::CurrentUser(), path)
                      << std::endl;
            reloaded.Set();
        } else if (index == 1) {
            std::cout << "stop asked" << std::endl;
            break;
        } else {
            std::cout << "the worker ended early" << std::endl;
            return 1;
        }
    }
    if (!worker.Wait(kTimeout))
        return 1;
    std::cout << "worker exit code " << worker.ExitCode() << std::endl;
    return worker.ExitCode() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "worker")
            return Worker(std::strtoul(argv[2], nullptr, 10));
        return Service();
    } catch (const DIE& e) {
        std::cerr << "watch example: " << e.Explanation() << '\n';
        return 1;
    }
}
