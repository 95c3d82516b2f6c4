// DIRegKey on POSIX systems: reading, writing and deleting the values of a
// key, over the stores of RegStore.h.
#include "di/DIRegKey.h"

#include "di/DIProcess.h"
#include "di/DIRegKeyConstants.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"
#include "posix/registry/RegStore.h"

#include <cstdint>
#include <new>
#include <utility>

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;

namespace {

bool IsTextType(unsigned long type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

int DIRegKey::Read(const RWCString& name, void* buffer, unsigned long& size, unsigned long& type,
                   buffer_size mode) {
    if (IsFatal())
        return 0;
    const unsigned long asked = size;
    const long status =
        posixreg::QueryValue(Key(), name.data(), &type, static_cast<unsigned char*>(buffer), &size);
    SetErrorState(status);
    if (status != win32::kSuccess)
        return 0;
    if (mode == exact_size && size != asked) {
        SetErrorState(win32::kSizeMismatch);
        return 0;
    }
    return 1;
}

// A REG_DWORD is 4 bytes, whatever an unsigned long holds here.
int DIRegKey::Read(const RWCString& name, unsigned long& value) {
    std::uint32_t number = 0;
    unsigned long size = sizeof number;
    unsigned long type = REG_NONE;
    if (!Read(name, &number, size, type, exact_size) || type != REG_DWORD)
        return 0;
    value = number;
    return 1;
}

int DIRegKey::Read(const RWCString& name, int& value) {
    int truth = 0;
    unsigned long size = sizeof truth;
    unsigned long type = REG_NONE;
    if (!Read(name, &truth, size, type, any_size) || type != REG_BINARY || size == 0)
        return 0;
    if (size < sizeof truth)
        truth &= 0xF; // only the lowest four bits of shorter data count
    value = truth != 0 ? 1 : 0;
    return 1;
}

// The text core: one query into a buffer that grows to fit, so that a value
// that fits the first buffer costs one call. Never throws: a value too large
// for memory gives 0 with state 1.
int DIRegKey::Read(const RWCString& name, RWCString& value, unsigned long& type) {
    if (IsFatal())
        return 0;
    di::detail::GrowBuffer buffer;
    std::size_t size = 0;
    bool isText = true;
    const long status = di::detail::GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& needed) -> long {
            // One byte is kept back, for a list that lacks its final NUL.
            unsigned long length = static_cast<unsigned long>(capacity - 1);
            unsigned long stored = REG_NONE;
            const long result = posixreg::QueryValue(
                Key(), name.data(), &stored, reinterpret_cast<unsigned char*>(data), &length);
            type = stored;
            if (result != win32::kSuccess && !win32::IsTooSmall(result))
                return result;
            if (!IsTextType(stored)) {
                isText = false; // not text: its data is not read
                return win32::kSuccess;
            }
            needed = win32::IsTooSmall(result) ? static_cast<std::size_t>(length) + 1 : length;
            return result;
        },
        size);
    SetErrorState(status);
    if (status != win32::kSuccess || !isText)
        return 0;

    char* const text = buffer.Data();
    if (size > 0) {
        if (type == REG_MULTI_SZ) {
            if (text[size - 1] != '\0')
                text[size++] = '\0'; // the byte kept back
            else if (size >= 2 && text[size - 2] == '\0')
                --size;
        } else if (text[size - 1] == '\0') {
            --size;
        }
    }
    try {
        value = RWCString(text, static_cast<unsigned>(size));
    } catch (const std::bad_alloc&) {
        SetErrorState(win32::kMoreData);
        return 0;
    }
    return 1;
}

int DIRegKey::Read(const RWCString& name, RWCString& value, expand_type mode) {
    RWCString text;
    unsigned long type = REG_NONE;
    if (!Read(name, text, type))
        return 0;
    switch (type) {
    case REG_SZ:
        value = std::move(text);
        return 1;
    case REG_EXPAND_SZ:
        if (mode == expand) {
            try {
                text = DIProcess::Expand(text.data());
            } catch (const std::bad_alloc&) {
                SetErrorState(win32::kMoreData);
                return 0;
            }
        }
        value = std::move(text);
        return 1;
    default:
        value = std::move(text); // a list: its items, NUL-separated
        return 0;
    }
}

int DIRegKey::Read(const RWCString& name, RWTValOrderedVector<RWCString>& values) {
    RWCString text;
    unsigned long type = REG_NONE;
    if (!Read(name, text, type) || type != REG_MULTI_SZ)
        return 0;
    try {
        // Items end at their NUL; an empty item (or the end) ends the list.
        RWTValOrderedVector<RWCString> items;
        const char* item = text.data();
        const char* const end = item + text.length();
        while (item < end && *item != '\0') {
            const RWCString one(item);
            items.append(one);
            item += one.length() + 1;
        }
        values = std::move(items);
    } catch (const std::bad_alloc&) {
        SetErrorState(win32::kMoreData);
        return 0;
    }
    return 1;
}

int DIRegKey::Write(const RWCString& name, const void* data, unsigned long size,
                    unsigned long type) {
    if (IsFatal())
        return 0;
    const long status =
        posixreg::SetValue(Key(), name.data(), type, static_cast<const unsigned char*>(data), size);
    SetErrorState(status);
    return status == win32::kSuccess ? 1 : 0;
}

int DIRegKey::Write(const RWCString& name, unsigned long value) {
    const std::uint32_t number = static_cast<std::uint32_t>(value); // its low 32 bits
    return Write(name, &number, sizeof number, REG_DWORD);
}

int DIRegKey::Write(const RWCString& name, int value) {
    return Write(name, &value, sizeof value, REG_BINARY);
}

int DIRegKey::Write(const RWCString& name, const RWCString& value, int expand) {
    return Write(name, value.data(), value.length() + 1, expand != 0 ? REG_EXPAND_SZ : REG_SZ);
}

int DIRegKey::Write(const RWCString& name, const RWTValOrderedVector<RWCString>& values) {
    RWCString list;
    for (unsigned i = 0; i < values.entries(); ++i) {
        list.append(values[i]);
        list.append('\0');
    }
    // data() carries the final NUL.
    return Write(name, list.data(), list.length() + 1, REG_MULTI_SZ);
}

int DIRegKey::DeleteValue(const RWCString& name) {
    const long status = posixreg::DeleteValue(ParentKey(), name.data());
    SetErrorState(status);
    return status == win32::kSuccess ? 1 : 0;
}
