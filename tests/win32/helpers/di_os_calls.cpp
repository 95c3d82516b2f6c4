// Test helper: counts how often di.dll asks the system for its version.
// It redirects di.dll's import of GetVersionExA to a counting stand-in, calls
// each of the five version functions twice and prints the count.
#include "di/DIOSInfo.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int g_calls = 0;

BOOL WINAPI CountingGetVersionExA(OSVERSIONINFOA* info) {
    ++g_calls;
    return GetVersionExA(info);
}

// Points module's import of kernel32's function at replacement; 1 on success.
int Redirect(HMODULE module, const char* function, void* replacement) {
    const FARPROC target = GetProcAddress(GetModuleHandleA("kernel32.dll"), function);
    auto* const base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
             slot->u1.Function; ++slot) {
            if (reinterpret_cast<FARPROC>(slot->u1.Function) != target)
                continue;
            DWORD old = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old))
                return 0;
            slot->u1.Function = reinterpret_cast<decltype(slot->u1.Function)>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main() {
    if (!Redirect(GetModuleHandleA("di.dll"), "GetVersionExA",
                  reinterpret_cast<void*>(&CountingGetVersionExA)))
        return 2;
    for (int round = 0; round < 2; ++round) {
        DIOSPlatform();
        DIOSMajorVersion();
        DIOSMinorVersion();
        DIOSBuild();
        DIOSAdditionalInfo();
    }
    std::printf("%d", g_calls);
    return 0;
}
