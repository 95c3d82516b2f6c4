// DIRegKeyInfo on POSIX systems: what the store of RegStore.h reports about
// one key.
#include "di/DIRegKeyInfo.h"

#include "di/DIRegKey.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"
#include "posix/registry/RegStore.h"

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;

namespace {

const char kNoKeyText[] = "There is no key to query";
const char kFailedText[] = "No permission to access the supplied registry key";

// The error state of a query that failed (DIRegKeyInfo's own code).
const int kFailedState = 1;

} // namespace

int DIRegKeyInfo::s_bIsWindows95 = 0;

DIRegKeyInfo::DIRegKeyInfo(HKEY key)
    : lastWriteLow_(0), lastWriteHigh_(0), longestDataLength_(0), longestSubkeyClassLength_(0),
      longestSubkeyNameLength_(0), longestValueNameLength_(0), securityDescriptorLength_(0),
      subkeys_(0), values_(0) {
    static const int isWindows95 = CheckForWindows95();
    static_cast<void>(isWindows95);

    if (!key) {
        SetErrorState(DIRegKey::state_no_key, kNoKeyText);
        return;
    }

    // The class text grows to fit: a class too long for the buffer gives
    // ERROR_MORE_DATA with its length and NUL.
    posixreg::KeyInfo info;
    di::detail::GrowBuffer buffer;
    std::size_t length = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& size) -> long {
            unsigned long classLength = static_cast<unsigned long>(capacity);
            const long result = posixreg::QueryInfoKey(key, data, &classLength, &info);
            size = classLength;
            return result;
        },
        length);

    if (status != win32::kSuccess) {
        SetErrorState(kFailedState, kFailedText);
        return;
    }
    className_ = RWCString(buffer.Data(), static_cast<unsigned>(length));
    subkeys_ = info.subkeys;
    longestSubkeyNameLength_ = info.longestSubkeyName;
    longestSubkeyClassLength_ = info.longestSubkeyClass;
    values_ = info.values;
    longestValueNameLength_ = info.longestValueName;
    longestDataLength_ = info.longestData;
    lastWriteLow_ = static_cast<unsigned long>(info.written & 0xFFFFFFFFu);
    lastWriteHigh_ = static_cast<unsigned long>(info.written >> 32);
}

FILETIME DIRegKeyInfo::LastWriteTime() const {
    return FILETIME{static_cast<unsigned int>(lastWriteLow_),
                    static_cast<unsigned int>(lastWriteHigh_)};
}

// The stores act as the NT family's registry.
int DIRegKeyInfo::CheckForWindows95() {
    s_bIsWindows95 = 0;
    return s_bIsWindows95;
}
