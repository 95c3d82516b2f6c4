#include "di/DIMutex.h"

#include "di/DIHandleCloser.h"
#include "di/DIMutexE.h"

#include <windows.h>

DIMutex::DIMutex(lock_state state, const char* name, create_mode mode) {
    HANDLE mutex = CreateMutexA(nullptr, state == locked ? TRUE : FALSE, name);
    const DWORD error = GetLastError();
    if (!mutex)
        throw DIMutexE(DIMutexE::cannot_create, __FILE__, __LINE__);
    DIHandleCloser closer(mutex, nullptr);
    if (mode == create_only && name && error == ERROR_ALREADY_EXISTS)
        throw DIMutexE(DIMutexE::already_exists, __FILE__, __LINE__);
    Handle(mutex);
    mutex = nullptr; // handed on: the closer has nothing left to close
}

DIMutex::DIMutex(access_flag access, inheritable inherit, const RWCString& name) {
    HANDLE mutex = OpenMutexA(access == all_access ? MUTEX_ALL_ACCESS : SYNCHRONIZE,
                              inherit == DIMutex::inherit ? TRUE : FALSE,
                              name.isNull() ? nullptr : name.data());
    if (!mutex)
        throw DIMutexE(DIMutexE::cannot_open, __FILE__, __LINE__);
    Handle(mutex);
}

DIMutex::DIMutex(HANDLE handle) : DIHandleSync(handle) {}

DIMutex::~DIMutex() = default;

int DIMutex::Unlock() {
    return ReleaseMutex(Handle()) ? 1 : 0;
}

DISync& DIMutex::operator=(const DIMutex& other) {
    return DIHandleSync::operator=(other);
}
