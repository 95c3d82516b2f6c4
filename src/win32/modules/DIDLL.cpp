#include "di/DIDLL.h"

#include "di/DIE.h"
#include "di/RWCString.h"
#include "internal/LongPath.h"
#include "internal/Win32Handles.h"

#include <string>

using di::detail::OwnedModule;

#include <windows.h>

DIDLL::DIDLL(const char* path) : module_(nullptr) {
    Load(path);
}

DIDLL::~DIDLL() {
    Unload();
}

void DIDLL::Load(const char* path) {
    Unload();
    // A path that is no text of the code page goes to the system as given,
    // which then refuses it with its own code.
    std::wstring wide;
    OwnedModule loaded(path && di::detail::LongPath(path, wide) ? LoadLibraryW(wide.c_str())
                                                                : LoadLibraryA(path));
    if (!loaded) {
        const DWORD code = GetLastError();
        const RWCString text =
            RWCString("Unable to load a DLL using the pathname, ") + (path ? path : "");
        throw DIE(static_cast<int>(code), __FILE__, __LINE__, text.data());
    }
    module_ = loaded.Release();
}

void DIDLL::Unload() {
    // Freed as this owner goes; the object holds none from here on.
    const OwnedModule held(module_);
    module_ = nullptr;
}

DIDLL::Function DIDLL::GetFunctionAddress(const char* name) const {
    if (!module_)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
}
