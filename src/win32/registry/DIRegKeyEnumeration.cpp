// DIRegKey: enumerating values and subkeys by position, and deleting subkeys.
#include "di/DIRegKey.h"

#include "di/DIRegKeyInfo.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"

#include <windows.h>

#include <new>
#include <utility>

namespace win32 = di::detail::win32;
using di::detail::GrowBuffer;
using di::detail::GrowToFit;

namespace {

// The longest names the system allows, in characters. The key information
// counts in characters too (UTF-16 units: under a UTF-8 code page a name
// takes up to three bytes for each), and the Windows 95 family reports the
// NT figures, so these only size the first buffer: every read grows its
// buffers until the name fits.
constexpr unsigned long kMaxKeyNameLength = 255;
constexpr unsigned long kMaxValueNameLength = 16383;

// The first buffer for a name or class: the key's longest one and its NUL,
// or, when the key's information could not be read, the system's longest.
void ReserveFor(GrowBuffer& buffer, const DIRegKeyInfo& info, unsigned long longest,
                unsigned long maximum) {
    const unsigned long length = info.ErrorState() == DIRegKey::state_ok ? longest : maximum;
    buffer.Reserve(static_cast<std::size_t>(length) + 1); // stays small when memory is short
}

// True when a call that succeeded left no room for the NUL after length.
bool Filled(DWORD length, std::size_t capacity) {
    return length >= capacity;
}

} // namespace

int DIRegKey::Read(unsigned long index, RWCString& name, void* buffer, unsigned long& size,
                   unsigned long& type, buffer_size mode) {
    if (IsFatal())
        return 0;
    const unsigned long asked = size;
    GrowBuffer nameBuffer;
    {
        const DIRegKeyInfo info(Key());
        ReserveFor(nameBuffer, info, info.LongestValueNameLength(), kMaxValueNameLength);
    }
    // ERROR_MORE_DATA may be the name's or the caller's data: asking for the
    // name alone tells which. Only the name's own buffer grows.
    bool dataTooLarge = false;
    std::size_t nameLength = 0;
    long status = GrowToFit(
        nameBuffer,
        [&](char* data, std::size_t capacity, std::size_t& length) -> long {
            DWORD nameSize = static_cast<DWORD>(capacity);
            size = asked;
            long result = RegEnumValueA(Key(), index, data, &nameSize, nullptr, &type,
                                        static_cast<BYTE*>(buffer), &size);
            if (result == win32::kSuccess && Filled(nameSize, capacity))
                return win32::kMoreData;
            if (win32::IsTooSmall(result)) {
                DWORD nameOnly = static_cast<DWORD>(capacity);
                const long named = RegEnumValueA(Key(), index, data, &nameOnly, nullptr, nullptr,
                                                 nullptr, nullptr);
                if (named != win32::kSuccess || Filled(nameOnly, capacity))
                    return named == win32::kSuccess ? win32::kMoreData : named;
                dataTooLarge = true;
                nameSize = nameOnly;
                result = win32::kSuccess;
            }
            length = nameSize;
            return result;
        },
        nameLength);
    if (dataTooLarge)
        status = win32::kMoreData;
    SetErrorState(status);
    if (status != win32::kSuccess)
        return 0;
    try {
        name = RWCString(nameBuffer.Data(), static_cast<unsigned>(nameLength));
    } catch (const std::bad_alloc&) {
        SetErrorState(win32::kMoreData);
        return 0;
    }
    if (mode == exact_size && size != asked) {
        SetErrorState(win32::kSizeMismatch);
        return 0;
    }
    return 1;
}

int DIRegKey::Read(unsigned long index, RWCString& name, RWCString& class_name,
                   FILETIME& last_write) {
    if (IsFatal())
        return 0;
    GrowBuffer nameBuffer, classBuffer;
    {
        const DIRegKeyInfo info(Key());
        ReserveFor(nameBuffer, info, info.LongestSubkeyNameLength(), kMaxKeyNameLength);
        ReserveFor(classBuffer, info, info.LongestSubkeyClassLength(), 0);
    }
    // Two buffers: the name's grows outside, the class text's inside. When
    // the subkey does not fit, asking for its name alone tells which.
    std::size_t nameLength = 0, classLength = 0;
    const long status = GrowToFit(
        nameBuffer,
        [&](char* nameData, std::size_t nameCapacity, std::size_t& nameSize) -> long {
            bool nameTooLong = false;
            const long read = GrowToFit(
                classBuffer,
                [&](char* classData, std::size_t classCapacity, std::size_t& classSize) -> long {
                    DWORD nameChars = static_cast<DWORD>(nameCapacity);
                    DWORD classChars = static_cast<DWORD>(classCapacity);
                    long result = RegEnumKeyExA(Key(), index, nameData, &nameChars, nullptr,
                                                classData, &classChars, &last_write);
                    if (result == win32::kSuccess &&
                        (Filled(nameChars, nameCapacity) || Filled(classChars, classCapacity)))
                        result = win32::kMoreData;
                    if (win32::IsTooSmall(result)) {
                        DWORD nameOnly = static_cast<DWORD>(nameCapacity);
                        const long named = RegEnumKeyExA(Key(), index, nameData, &nameOnly, nullptr,
                                                         nullptr, nullptr, nullptr);
                        if (named != win32::kSuccess && !win32::IsTooSmall(named))
                            return named;
                        if (named != win32::kSuccess || Filled(nameOnly, nameCapacity)) {
                            nameTooLong = true; // leave this loop: the name grows first
                            return win32::kSuccess;
                        }
                        return win32::kMoreData; // the class text grows
                    }
                    nameSize = nameChars;
                    classSize = classChars;
                    return result;
                },
                classLength);
            return nameTooLong ? win32::kMoreData : read;
        },
        nameLength);
    SetErrorState(status);
    if (status != win32::kSuccess)
        return 0;
    try {
        RWCString readName(nameBuffer.Data(), static_cast<unsigned>(nameLength));
        RWCString readClass(classBuffer.Data(), static_cast<unsigned>(classLength));
        name = std::move(readName);
        class_name = std::move(readClass);
    } catch (const std::bad_alloc&) {
        SetErrorState(win32::kMoreData);
        return 0;
    }
    return 1;
}

int DIRegKey::DeleteKey(const RWCString& subkey) {
    // A platform of neither family chose no strategy: the checked one is
    // right on both (it never deletes a key with subkeys).
    CheckOS();
    const delete_strategy strategy =
        s_OS != DI_OS_other ? s_DeleteKey : &DIRegKey::DoCheckedDeleteKey;
    return (this->*strategy)(subkey);
}

int DIRegKey::DoDeleteKey(const RWCString& subkey) {
    const long status = RegDeleteKeyA(ParentKey(), subkey.data());
    SetErrorState(status);
    return status == win32::kSuccess ? 1 : 0;
}

int DIRegKey::DoCheckedDeleteKey(const RWCString& subkey) {
    if (ErrorState() == DIRegKey::state_no_key) {
        SetErrorState(win32::kInvalidHandle);
        return 0;
    }
    {
        // Throws DIRegKeyE when the subkey cannot be opened. The look is let
        // go of (and closed) before the delete.
        const DIRegKey look(*this, subkey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
        if (look.ErrorState() != DIRegKey::state_ok) {
            // Opened nothing without throwing (a deleted key): its state.
            DIErrorState::SetErrorState(look.ErrorState(), look.Explanation());
            return 0;
        }
        // Here deleting a key deletes everything below it: a key whose
        // subkeys cannot be counted is kept, as one that has subkeys.
        const DIRegKeyInfo info(look.Key());
        if (info.ErrorState() != DIRegKey::state_ok || info.Subkeys() > 0) {
            SetErrorState(win32::kAccessDenied);
            return 0;
        }
    }
    return DoDeleteKey(subkey);
}
