// DIRegKey's extensions on POSIX systems: whole raw values read into a
// buffer that grows to fit, 64-bit values, and the deletion of a whole tree
// (one transaction of the store: all of it goes, or none).
#include "di/DIRegKey.h"

#include "di/DIRegKeyConstants.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"
#include "posix/registry/RegStore.h"

#include <new>
#include <string>

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;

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
    static_cast<void>(view); // one store serves both views
    failed = RWCString();
    status = win32::kSuccess;
    if (IsFatal())
        return 0;
    if (subkey.data()[0] == '\0') {
        status = win32::kBadPathname;
        return 0;
    }
    status = posixreg::DeleteTree(Key(), subkey.data());
    if (status != win32::kSuccess) {
        try {
            failed = RWCString(subkey.data());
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
