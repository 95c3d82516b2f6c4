// DIRegKey: enumerating values and subkeys by position, and deleting subkeys.
#include "di/DIRegKey.h"

#include "di/DIRegKeyInfo.h"

#include <memory>

namespace {

// The library's status for stored data of another size than asked for.
const long kSizeMismatch = 1;

} // namespace

int DIRegKey::Read(unsigned long index, RWCString& name, void* buffer, unsigned long& size,
                   unsigned long& type, buffer_size mode) {
    if (IsFatal())
        return 0;
    const unsigned long asked = size;
    const DIRegKeyInfo info(Key());
    const unsigned long nameCapacity = info.LongestValueNameLength() + 1;
    std::unique_ptr<char[]> nameBuffer(new char[nameCapacity]);
    DWORD nameLength = nameCapacity;
    const long status = RegEnumValueA(Key(), index, nameBuffer.get(), &nameLength, nullptr, &type,
                                      static_cast<BYTE*>(buffer), &size);
    SetErrorState(status);
    if (status != ERROR_SUCCESS)
        return 0;
    name = RWCString(nameBuffer.get(), nameLength);
    if (mode == exact_size && size != asked) {
        SetErrorState(kSizeMismatch);
        return 0;
    }
    return 1;
}

int DIRegKey::Read(unsigned long index, RWCString& name, RWCString& class_name,
                   FILETIME& last_write) {
    if (IsFatal())
        return 0;
    const DIRegKeyInfo info(Key());
    const unsigned long nameCapacity = info.LongestSubkeyNameLength() + 1;
    const unsigned long classCapacity = info.LongestSubkeyClassLength() + 1;
    std::unique_ptr<char[]> nameBuffer(new char[nameCapacity]);
    std::unique_ptr<char[]> classBuffer(new char[classCapacity]);
    DWORD nameLength = nameCapacity;
    DWORD classLength = classCapacity;
    const long status = RegEnumKeyExA(Key(), index, nameBuffer.get(), &nameLength, nullptr,
                                      classBuffer.get(), &classLength, &last_write);
    SetErrorState(status);
    if (status != ERROR_SUCCESS)
        return 0;
    name = RWCString(nameBuffer.get(), nameLength);
    class_name = RWCString(classBuffer.get(), classLength);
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
    return status == ERROR_SUCCESS ? 1 : 0;
}

int DIRegKey::DoCheckedDeleteKey(const RWCString& subkey) {
    if (ErrorState() == 4) {
        SetErrorState(long(ERROR_INVALID_HANDLE));
        return 0;
    }
    unsigned long subkeys;
    {
        // Throws DIRegKeyE when the subkey cannot be opened. The look is let
        // go of (and closed) before the delete.
        const DIRegKey look(*this, subkey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
        subkeys = DIRegKeyInfo(look.Key()).Subkeys();
    }
    if (subkeys > 0) {
        SetErrorState(long(ERROR_ACCESS_DENIED));
        return 0;
    }
    return DoDeleteKey(subkey);
}
