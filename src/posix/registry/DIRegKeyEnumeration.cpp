// DIRegKey on POSIX systems: enumerating values and subkeys by position,
// and deleting subkeys, over the stores of RegStore.h.
#include "di/DIRegKey.h"

#include "di/DIRegKeyConstants.h"
#include "di/DIRegKeyInfo.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"
#include "posix/registry/RegStore.h"

#include <new>
#include <utility>

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;
using di::detail::GrowBuffer;
using di::detail::GrowPairToFit;
using di::detail::GrowToFit;
using di::detail::PairRound;

namespace {

// The longest names the stores allow, in UTF-16 units. The key information
// counts them too (a UTF-8 name takes up to three bytes for each), so these
// only size the first buffer: every read grows its buffers until the name
// fits.
constexpr unsigned long kMaxKeyNameLength = 255;
constexpr unsigned long kMaxValueNameLength = 16383;

// The first buffer for a name or class, in bytes: the key's longest one and
// its NUL, or, when the key's information could not be read, the system's
// longest.
unsigned long FirstSize(const DIRegKeyInfo& info, unsigned long longest, unsigned long maximum) {
    return (info.ErrorState() == DIRegKey::state_ok ? longest : maximum) + 1;
}

// Raises a kept size to the buffer that held the name (the sizes stay
// below kGrowLimit, so they fit an unsigned long).
void Keep(unsigned long& kept, const GrowBuffer& buffer) {
    if (buffer.Capacity() > kept)
        kept = static_cast<unsigned long>(buffer.Capacity());
}

// True when a call that succeeded left no room for the NUL after length.
bool Filled(unsigned long length, std::size_t capacity) {
    return length >= capacity;
}

} // namespace

// An enumeration asks the key's information once, when it begins (index 0)
// or when this object has no sizes yet, and keeps the sizes that worked:
// each later item is one call into a buffer already big enough.
int DIRegKey::Read(unsigned long index, RWCString& name, void* buffer, unsigned long& size,
                   unsigned long& type, buffer_size mode) {
    if (IsFatal())
        return 0;
    if (index == 0 || valueNameSize_ == 0) {
        const DIRegKeyInfo info(Key());
        valueNameSize_ = FirstSize(info, info.LongestValueNameLength(), kMaxValueNameLength);
    }
    const unsigned long asked = size;
    GrowBuffer nameBuffer;
    nameBuffer.Reserve(valueNameSize_); // stays small when memory is short
    // ERROR_MORE_DATA may be the name's or the caller's data: asking for the
    // name alone tells which. Only the name's own buffer grows; data that
    // does not fit ends the read as the system reported it.
    bool dataTooLarge = false;
    std::size_t nameLength = 0;
    long status = GrowToFit(
        nameBuffer,
        [&](char* data, std::size_t capacity, std::size_t& length) -> long {
            unsigned long nameSize = static_cast<unsigned long>(capacity);
            size = asked;
            long result = posixreg::EnumValue(Key(), index, data, &nameSize, &type,
                                              static_cast<unsigned char*>(buffer), &size);
            if (result == win32::kSuccess && Filled(nameSize, capacity))
                return win32::kMoreData;
            if (win32::IsTooSmall(result)) {
                unsigned long nameOnly = static_cast<unsigned long>(capacity);
                const long named =
                    posixreg::EnumValue(Key(), index, data, &nameOnly, nullptr, nullptr, nullptr);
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
    Keep(valueNameSize_, nameBuffer);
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
    if (index == 0 || subkeyNameSize_ == 0) {
        const DIRegKeyInfo info(Key());
        subkeyNameSize_ = FirstSize(info, info.LongestSubkeyNameLength(), kMaxKeyNameLength);
        subkeyClassSize_ = FirstSize(info, info.LongestSubkeyClassLength(), 0);
    }
    GrowBuffer nameBuffer, classBuffer;
    nameBuffer.Reserve(subkeyNameSize_); // stay small when memory is short
    classBuffer.Reserve(subkeyClassSize_);
    std::size_t nameLength = 0, classLength = 0;
    const long status = GrowPairToFit(
        nameBuffer, classBuffer,
        [&](PairRound& r) -> long {
            unsigned long nameChars = static_cast<unsigned long>(r.firstCapacity);
            unsigned long classChars = static_cast<unsigned long>(r.secondCapacity);
            std::uint64_t written = 0;
            const long result = posixreg::EnumKey(Key(), index, r.first, &nameChars, r.second,
                                                  &classChars, &written);
            if (result == win32::kSuccess) {
                last_write.dwLowDateTime = static_cast<unsigned int>(written);
                last_write.dwHighDateTime = static_cast<unsigned int>(written >> 32);
            }
            if (result == win32::kSuccess) {
                r.growFirst = Filled(nameChars, r.firstCapacity);
                r.growSecond = Filled(classChars, r.secondCapacity);
                if (r.growFirst || r.growSecond)
                    return win32::kMoreData;
                r.firstSize = nameChars;
                r.secondSize = classChars;
                return result;
            }
            if (!win32::IsTooSmall(result))
                return result;
            // Asking for the name alone tells which did not fit: the name
            // grows first, the class text once the name fits.
            unsigned long nameOnly = static_cast<unsigned long>(r.firstCapacity);
            const long named =
                posixreg::EnumKey(Key(), index, r.first, &nameOnly, nullptr, nullptr, nullptr);
            if (named != win32::kSuccess && !win32::IsTooSmall(named))
                return named;
            r.growFirst = named != win32::kSuccess || Filled(nameOnly, r.firstCapacity);
            r.growSecond = !r.growFirst;
            return win32::kMoreData;
        },
        nameLength, classLength);
    SetErrorState(status);
    if (status != win32::kSuccess)
        return 0;
    Keep(subkeyNameSize_, nameBuffer);
    Keep(subkeyClassSize_, classBuffer);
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
    const long status = posixreg::DeleteKey(ParentKey(), subkey.data());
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
