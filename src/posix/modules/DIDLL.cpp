// DIDLL over dlopen. dlopen reports a failure only as text (dlerror, kept
// per thread) and leaves errno as it was, so the reason is found out here:
// a path with a '/' is opened to learn what the system says of it (ENOENT,
// EACCES, EISDIR), and a file that opens but does not load is ENOEXEC. A
// bare name is searched by dlopen itself: one it cannot open anywhere is
// ENOENT. Callers are given the Win32 code LoadLibrary gives for each.
#include "di/DIDLL.h"

#include "di/DIE.h"
#include "di/RWCString.h"
#include "internal/posix/ErrnoWin32Code.h"
#include "internal/posix/PosixHandles.h"

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

using di::detail::OwnedDlModule;
using di::detail::OwnedFd;

namespace {

// Why path (which dlopen refused with text) did not load, as errno.
int FailureCode(const char* path, const char* text) {
    if (!std::strchr(path, '/'))
        return text && std::strstr(text, "cannot open shared object file") ? ENOENT : ENOEXEC;
    const OwnedFd file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file)
        return errno;
    struct stat status;
    if (::fstat(file.Get(), &status) != 0)
        return errno;
    return S_ISDIR(status.st_mode) ? EISDIR : ENOEXEC;
}

// The Win32 code LoadLibrary gives for the same failure: a module that is
// not there is ERROR_MOD_NOT_FOUND, one that is no module of this system
// ERROR_BAD_EXE_FORMAT; the others as every family reports errno.
unsigned long LoadFailureCode(int value) {
    return value == ENOENT ? 126 : di::detail::Win32CodeFromErrno(value);
}

} // namespace

DIDLL::DIDLL(const char* path) : module_(nullptr) {
    Load(path);
}

DIDLL::~DIDLL() {
    Unload();
}

void DIDLL::Load(const char* path) {
    Unload();
    // dlopen of null is the program itself, which LoadLibrary never gives.
    int code = EINVAL;
    if (path) {
        ::dlerror(); // no earlier text on this thread
        OwnedDlModule loaded(::dlopen(path, RTLD_NOW | RTLD_LOCAL));
        if (loaded) {
            module_ = static_cast<HMODULE>(loaded.Release());
            return;
        }
        code = FailureCode(path, ::dlerror());
    }
    const RWCString text =
        RWCString("Unable to load a DLL using the pathname, ") + (path ? path : "");
    throw DIE(static_cast<int>(LoadFailureCode(code)), __FILE__, __LINE__, text.data());
}

void DIDLL::Unload() {
    // Freed as this owner goes; the object holds none from here on.
    const OwnedDlModule held(module_);
    module_ = nullptr;
}

DIDLL::Function DIDLL::GetFunctionAddress(const char* name) const {
    if (!module_ || !name)
        return nullptr;
    void* const address = ::dlsym(module_, name);
    ::dlerror(); // a missing name leaves text behind; it is not this call's to report
    return reinterpret_cast<Function>(address);
}
