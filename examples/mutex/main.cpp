// A named mutex and a handshake between two processes. The program starts a
// second copy of itself; the two share a kernel mutex by name and step
// through two rounds of a DIHandshake on a pair of named events: while the
// first process holds the mutex the second cannot take it; once the first
// lets go, it can. Every wait has a timeout, and each side's waits end early
// should the other process end.
#include "di/DICommandLine.h"
#include "di/DIHandshake.h"
#include "di/DIMutex.h"

#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const unsigned long kTimeout = 10000; // ms

std::string Name(const char* what, unsigned long id) {
    return std::string("di-example-") + what + "-" + std::to_string(id);
}

// The second process: tries the mutex, answers the signal, takes the mutex.
int Child(unsigned long parentId) {
    DIMutex mutex(DIMutex::all_access, DIMutex::no_inherit, Name("mutex", parentId).c_str());
    DIHandshake handshake(parentId, Name("ping", parentId).c_str(), Name("pong", parentId).c_str(),
                          DIHandshake::waiter);
    std::cout << "child: mutex taken at once: " << (mutex.Lock(0) ? "yes" : "no") << std::endl;
    handshake.Wait(kTimeout); // round 1: the parent still holds the mutex
    handshake.Wait(kTimeout); // round 2: the parent has let go
    const int took = mutex.Lock(kTimeout);
    std::cout << "child: mutex taken after the handshake: " << (took ? "yes" : "no") << std::endl;
    if (took)
        mutex.Unlock();
    return took ? 0 : 1;
}

int Parent() {
    const unsigned long id = GetCurrentProcessId();
    DIMutex mutex(DIMutex::locked, Name("mutex", id).c_str(), DIMutex::create_only);
    std::cout << "parent: holds the mutex" << std::endl;

    // The child's command line: this program's own, quoted so that the child
    // reads back these arguments.
    DICommandLine child;
    child.AppendArgument("child");
    child.AppendArgument(std::to_string(id).c_str());
    RWCString line = child.QuotedCommandLine();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::cerr << "mutex example: cannot start the child (" << GetLastError() << ")\n";
        return 1;
    }
    CloseHandle(process.hThread);
    int result = 1;
    try {
        DIHandshake handshake(process.hProcess, Name("ping", id).c_str(), Name("pong", id).c_str(),
                              DIHandshake::signaller);
        handshake.Signal(kTimeout);
        std::cout << "parent: round 1 done, lets go of the mutex" << std::endl;
        mutex.Unlock();
        handshake.Signal(kTimeout);
        std::cout << "parent: round 2 done" << std::endl;
        DWORD code = 1;
        if (WaitForSingleObject(process.hProcess, kTimeout) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &code))
            std::cout << "parent: child exit code " << code << std::endl;
        result = code == 0 ? 0 : 1;
    } catch (DIHandshake::exception_reason reason) {
        std::cerr << "mutex example: handshake failed, reason " << reason << '\n';
    }
    CloseHandle(process.hProcess);
    return result;
}

} // namespace

int main() {
    try {
        const DICommandLine line;
        if (line.Arguments() == 3 && line[1] == "child")
            return Child(std::strtoul(line[2].data(), nullptr, 10));
        return Parent();
    } catch (const DIE& e) {
        std::cerr << "mutex example: " << e.Explanation() << '\n';
        return 1;
    } catch (DIHandshake::exception_reason reason) {
        std::cerr << "mutex example: handshake failed, reason " << reason << '\n';
        return 1;
    }
}
