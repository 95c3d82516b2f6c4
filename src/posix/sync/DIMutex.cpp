/*
 * Creates or opens a mutex object and hands its handle to DIHandleSync, which does the locking,
 * copying and closing. Only the release is done here. The constructors throw DIMutexE when they
 * get no handle.
 */
#include "di/DIMutex.h"

#include "di/DIMutexE.h"

#include "internal/posix/Waitable.h"
#include "posix/sync/KernelObjects.h"

namespace detail = di::detail;

DIMutex::DIMutex(lock_state state, const char* name, create_mode mode) {
    const detail::KernelResult made = detail::CreateMutexObject(name, state == locked);
    if (!made.handle)
        throw DIMutexE(DIMutexE::cannot_create, __FILE__, __LINE__);
    detail::OwnedWaitableHandle handle(made.handle);
    // An existing mutex is refused only for create_only with a name; otherwise the object shares
    // it. The throw closes the handle through its owner.
    if (mode == create_only && name && made.existed)
        throw DIMutexE(DIMutexE::already_exists, __FILE__, __LINE__);
    Handle(handle.Release());
}

DIMutex::DIMutex(access_flag, inheritable, const RWCString& name) {
    // The access and inheritance arguments are not used; a null string is passed on as a null
    // name.
    const detail::KernelResult opened =
        detail::OpenMutexObject(name.isNull() ? nullptr : name.data());
    if (!opened.handle)
        throw DIMutexE(DIMutexE::cannot_open, __FILE__, __LINE__);
    Handle(opened.handle);
}

DIMutex::DIMutex(HANDLE handle) : DIHandleSync(handle) {}

DIMutex::~DIMutex() = default;

int DIMutex::Unlock() {
    return detail::ReleaseMutexObject(Handle());
}

DISync& DIMutex::operator=(const DIMutex& other) {
    return DIHandleSync::operator=(other);
}
