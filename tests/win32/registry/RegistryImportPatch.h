// Test support: replaces one registry function that di.dll imports from
// advapi32.dll, for the life of the object, by rewriting that entry of the
// DLL's import address table. The replacement usually calls the real
// function (Real()) and changes what one call sees, so that a test can make
// the system answer as it does only under conditions a test cannot arrange
// (a query that fails on a key that opened, a close counted). One patch at a
// time per function; the entry is restored on destruction.
#pragma once

#include <windows.h>

#include <cstring>

namespace ditest {

template <class Function> class RegistryImportPatch {
public:
    RegistryImportPatch(const char* name, Function replacement) {
        HMODULE dll = GetModuleHandleA("di.dll");
        if (!dll)
            return;
        auto* base = reinterpret_cast<unsigned char*>(dll);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress)
            return;
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             d->Name; ++d) {
            if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "advapi32.dll") != 0)
                continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0)
                    continue;
                slot_ = &slots->u1.Function;
                real_ = reinterpret_cast<Function>(*slot_);
                Write(reinterpret_cast<decltype(slots->u1.Function)>(replacement));
                return;
            }
        }
    }
    RegistryImportPatch(const RegistryImportPatch&) = delete;
    RegistryImportPatch& operator=(const RegistryImportPatch&) = delete;
    ~RegistryImportPatch() {
        if (slot_)
            Write(reinterpret_cast<decltype(IMAGE_THUNK_DATA().u1.Function)>(real_));
    }

    /// True when the entry was found and replaced.
    bool Installed() const { return slot_ != nullptr; }
    /// The function di.dll imported.
    Function Real() const { return real_; }

private:
    template <class Address> void Write(Address value) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }

    decltype(IMAGE_THUNK_DATA().u1.Function)* slot_ = nullptr;
    Function real_ = nullptr;
};

} // namespace ditest
