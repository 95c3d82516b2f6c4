// DIRegKey's extensions beside its classic members: whole raw values read
// into a buffer that grows to fit, 64-bit values, and the deletion of a
// whole tree that never follows a registry link.
#include "di/DIRegKey.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"
#include "internal/Win32Handles.h"

#include <windows.h>

#include <new>
#include <string>

namespace win32 = di::detail::win32;

namespace {

/// What a read that failed for another reason than its buffer's size gives
/// GrowToFit: the key's error state already says why.
constexpr long kReadFailed = -1;

/// read(data, size) is one of DIRegKey's raw reads, size the buffer's size
/// on entry and the value's on return; the bytes go to data on success.
template <class Read> int ReadWhole(DIRegKey& key, Read&& read, RWCString& data) {
    di::detail::GrowBuffer buffer;
    std::size_t size = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [&](char* bytes, std::size_t capacity, std::size_t& length) -> long {
            unsigned long got = static_cast<unsigned long>(capacity);
            const int done = read(bytes, got);
            length = got;
            if (done)
                return win32::kSuccess;
            return key.ErrorState() == DIRegKey::state_size ? win32::kMoreData : kReadFailed;
        },
        size);
    if (status == kReadFailed)
        return 0;
    if (status != win32::kSuccess)
        return -1; // never fitted: the caller records state 1
    try {
        data = RWCString(buffer.Data(), static_cast<unsigned>(size));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
using NtStatusToErrorFunction = ULONG(WINAPI*)(LONG);

/// NtDeleteKey deletes the key a handle is open on: opened with
/// REG_OPTION_OPEN_LINK, that is a registry link itself, not its target.
long DeleteOpenKey(HKEY key) {
    HMODULE const ntdll = GetModuleHandleA("ntdll.dll");
    const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(
        reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "NtDeleteKey") : nullptr));
    const auto toError = reinterpret_cast<NtStatusToErrorFunction>(
        reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "RtlNtStatusToDosError") : nullptr));
    if (!deleteKey || !toError)
        return ERROR_CALL_NOT_IMPLEMENTED;
    const LONG status = deleteKey(key);
    return status == 0 ? win32::kSuccess : static_cast<long>(toError(status));
}

/// The longest key name in bytes of a multi-byte code page (255 UTF-16
/// units, up to 3 bytes each in UTF-8) and its NUL.
constexpr DWORD kNameBytes = 255 * 3 + 1;

/// Deletes name below parent and everything below it, depth first. Each key
/// is opened as itself (a link is not followed, so it has no subkeys and is
/// deleted as it is). On failure path names the key that could not be
/// opened, read or deleted.
long DeleteTreeBelow(HKEY parent, const std::string& name, REGSAM view, std::string& path) {
    HKEY raw = nullptr;
    long status = RegOpenKeyExA(parent, name.c_str(), REG_OPTION_OPEN_LINK,
                                KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE | view, &raw);
    if (status != win32::kSuccess)
        return status;
    const di::detail::OwnedRegKey key(raw);
    std::string last;
    for (;;) {
        // Always the first subkey: the one before it has gone.
        std::string child(kNameBytes, '\0');
        DWORD size = kNameBytes;
        status = RegEnumKeyExA(key.Get(), 0, &child[0], &size, nullptr, nullptr, nullptr, nullptr);
        if (status == win32::kNoMoreItems)
            break;
        if (status != win32::kSuccess)
            return status;
        child.resize(size);
        const std::string childPath = path + "\\" + child;
        if (child == last) { // deleted, yet still there
            path = childPath;
            return win32::kAccessDenied;
        }
        std::string failed = childPath;
        status = DeleteTreeBelow(key.Get(), child, view, failed);
        if (status != win32::kSuccess) {
            path = failed;
            return status;
        }
        last = child;
    }
    return DeleteOpenKey(key.Get());
}

} // namespace

int DIRegKey::ReadData(const RWCString& name, RWCString& data, unsigned long& type) {
    if (IsFatal())
        return 0;
    const int read = ReadWhole(
        *this,
        [&](char* bytes, unsigned long& size) { return Read(name, bytes, size, type, any_size); },
        data);
    if (read < 0)
        SetErrorState(win32::kMoreData);
    return read > 0 ? 1 : 0;
}

int DIRegKey::ReadData(unsigned long index, RWCString& name, RWCString& data, unsigned long& type) {
    if (IsFatal())
        return 0;
    RWCString readName;
    const int read = ReadWhole(
        *this,
        [&](char* bytes, unsigned long& size) {
            return Read(index, readName, bytes, size, type, any_size);
        },
        data);
    if (read < 0)
        SetErrorState(win32::kMoreData);
    if (read <= 0)
        return 0;
    name = readName;
    return 1;
}

int DIRegKey::ReadQword(const RWCString& name, unsigned long long& value) {
    unsigned long long number = 0;
    unsigned long size = sizeof number;
    unsigned long type = REG_NONE;
    if (!Read(name, &number, size, type, exact_size) || type != REG_QWORD)
        return 0;
    value = number;
    return 1;
}

int DIRegKey::WriteQword(const RWCString& name, unsigned long long value) {
    return Write(name, &value, sizeof value, REG_QWORD);
}

int DIRegKey::DeleteTree(const RWCString& subkey, int view, RWCString& failed, long& status) {
    failed = RWCString();
    status = win32::kSuccess;
    if (IsFatal())
        return 0;
    std::string path = subkey.data();
    if (path.empty()) {
        status = win32::kBadPathname;
        return 0;
    }
    const std::string top = path;
    status = DeleteTreeBelow(Key(), top, static_cast<REGSAM>(view) & KEY_WOW64_RES, path);
    if (status != win32::kSuccess) {
        try {
            failed = RWCString(path.c_str());
        } catch (const std::bad_alloc&) {
        }
        // The outcome as every value operation reports it, without making
        // this key unusable for a status that concerns another key.
        SetErrorState(status == win32::kFileNotFound || status == win32::kAccessDenied
                          ? status
                          : win32::kAccessDenied);
        return 0;
    }
    SetErrorState(win32::kSuccess);
    return 1;
}
