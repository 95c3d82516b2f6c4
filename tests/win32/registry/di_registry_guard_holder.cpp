// Test helper: holds a named mutex for the registry tests, as another
// process initialising a root would.
//   di_registry_guard_holder MUTEX READY LETGO release|abandon
// Creates MUTEX owned (waiting for it first when someone else has it), sets
// the event READY, waits for the event LETGO, then releases the mutex or
// ends still owning it. Exit code 0, or the step that failed.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 5)
        return 1;
    const HANDLE guard = CreateMutexA(nullptr, TRUE, argv[1]);
    if (!guard)
        return 2;
    if (GetLastError() == ERROR_ALREADY_EXISTS &&
        WaitForSingleObject(guard, INFINITE) == WAIT_FAILED)
        return 3;
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE letGo = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !letGo)
        return 4;
    SetEvent(ready);
    if (WaitForSingleObject(letGo, INFINITE) != WAIT_OBJECT_0)
        return 5;
    if (std::strcmp(argv[4], "release") == 0 && !ReleaseMutex(guard))
        return 6;
    CloseHandle(ready);
    CloseHandle(letGo);
    CloseHandle(guard);
    return 0;
}
