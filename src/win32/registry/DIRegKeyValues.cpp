// DIRegKey: reading, writing and deleting the values of a key.
#include "di/DIRegKey.h"

#include "di/DIProcess.h"

#include <windows.h>

#include <memory>

namespace {

// The library's status for stored data of another size than asked for.
const long kSizeMismatch = 1;

} // namespace

int DIRegKey::Read(const RWCString& name, void* buffer, unsigned long& size, unsigned long& type,
                   buffer_size mode) {
    if (IsFatal())
        return 0;
    const unsigned long asked = size;
    const long status =
        RegQueryValueExA(Key(), name.data(), nullptr, &type, static_cast<BYTE*>(buffer), &size);
    SetErrorState(status);
    if (status != ERROR_SUCCESS)
        return 0;
    if (mode == exact_size && size != asked) {
        SetErrorState(kSizeMismatch);
        return 0;
    }
    return 1;
}

int DIRegKey::Read(const RWCString& name, unsigned long& value) {
    unsigned long size = sizeof value;
    unsigned long type = REG_NONE;
    return Read(name, &value, size, type, exact_size) && type == REG_DWORD ? 1 : 0;
}

int DIRegKey::Read(const RWCString& name, int& value) {
    unsigned long size = sizeof value;
    unsigned long type = REG_NONE;
    if (!Read(name, &value, size, type, any_size) || type != REG_BINARY || size == 0)
        return 0;
    if (size < sizeof value)
        value &= 0xF; // only the lowest four bits of shorter data count
    value = value != 0 ? 1 : 0;
    return 1;
}

int DIRegKey::Read(const RWCString& name, RWCString& value, unsigned long& type) {
    unsigned long size = 0;
    if (!Read(name, nullptr, size, type, any_size))
        return 0;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return 0;

    // One byte more than stored, for a list that lacks its final NUL.
    unsigned long capacity = size + 1;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size = capacity;
    if (!Read(name, buffer.get(), size, type, any_size))
        return 0;
    // The value may have been rewritten with another type between the two
    // reads.
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return 0;

    if (size > 0) {
        if (type == REG_MULTI_SZ) {
            if (buffer[size - 1] != '\0' && size < capacity)
                buffer[size++] = '\0';
            else if (size >= 2 && buffer[size - 1] == '\0' && buffer[size - 2] == '\0')
                --size;
        } else if (buffer[size - 1] == '\0') {
            --size;
        }
    }
    value = RWCString(buffer.get(), static_cast<unsigned>(size));
    return 1;
}

int DIRegKey::Read(const RWCString& name, RWCString& value, expand_type mode) {
    unsigned long type = REG_NONE;
    if (!Read(name, value, type))
        return 0;
    switch (type) {
    case REG_SZ:
        return 1;
    case REG_EXPAND_SZ:
        if (mode == expand)
            value = DIProcess::Expand(value.data());
        return 1;
    default:
        return 0;
    }
}

int DIRegKey::Read(const RWCString& name, RWTValOrderedVector<RWCString>& values) {
    RWCString text;
    unsigned long type = REG_NONE;
    if (!Read(name, text, type) || type != REG_MULTI_SZ)
        return 0;
    values.clear();
    // Items end at their NUL; an empty item (or the end) ends the list.
    const char* item = text.data();
    const char* const end = item + text.length();
    while (item < end && *item != '\0') {
        const RWCString one(item);
        values.append(one);
        item += one.length() + 1;
    }
    return 1;
}

int DIRegKey::Write(const RWCString& name, const void* data, unsigned long size,
                    unsigned long type) {
    if (IsFatal())
        return 0;
    const long status =
        RegSetValueExA(Key(), name.data(), 0, type, static_cast<const BYTE*>(data), size);
    SetErrorState(status);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int DIRegKey::Write(const RWCString& name, unsigned long value) {
    return Write(name, &value, sizeof value, REG_DWORD);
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
    const long status = RegDeleteValueA(ParentKey(), name.data());
    SetErrorState(status);
    return status == ERROR_SUCCESS ? 1 : 0;
}
