#include "di/DIMutex.h"

#include "di/DIMutexE.h"

#include "internal/Win32Handles.h"

using di::detail::OwnedHandle;

DIMutex::DIMutex(lock_state state, const char* name, create_mode mode) {
    OwnedHandle mutex(CreateMutexA(nullptr, state == locked ? TRUE : FALSE, name));
    const DWORD error = GetLastError();
    if (!mutex)
        throw DIMutexE(DIMutexE::cannot_create, __FILE__, __LINE__);
    if (mode == create_only && name && error == ERROR_ALREADY_EXISTS)
        throw DIMutexE(DIMutexE::already_exists, __FILE__, __LINE__);
    Handle(mutex.Release());
}

DIMutex::DIMutex(access_flag access, inheritable inherit, const RWCString& name) {
    OwnedHandle mutex(OpenMutexA(access == all_access ? MUTEX_ALL_ACCESS : SYNCHRONIZE,
                                 inherit == DIMutex::inherit ? TRUE : FALSE,
                                 name.isNull() ? nullptr : name.data()));
    if (!mutex)
        throw DIMutexE(DIMutexE::cannot_open, __FILE__, __LINE__);
    Handle(mutex.Release());
}

DIMutex::DIMutex(HANDLE handle) : DIHandleSync(handle) {}

DIMutex::~DIMutex() = default;

int DIMutex::Unlock() {
    return ReleaseMutex(Handle()) ? 1 : 0;
}

DISync& DIMutex::operator=(const DIMutex& other) {
    return DIHandleSync::operator=(other);
}
