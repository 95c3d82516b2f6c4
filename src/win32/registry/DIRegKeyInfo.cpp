#include "di/DIRegKeyInfo.h"

#include <memory>

namespace {

const char kNoKeyText[] = "There is no key to query";
const char kFailedText[] = "No permission to access the supplied registry key";

// The class buffer of the first query, NUL included.
const unsigned long kFirstClassSize = 33;

} // namespace

int DIRegKeyInfo::s_bIsWindows95 = 0;

DIRegKeyInfo::DIRegKeyInfo(HKEY key)
    : lastWriteTime_{0, 0}, longestDataLength_(0), longestSubkeyClassLength_(0),
      longestSubkeyNameLength_(0), longestValueNameLength_(0), securityDescriptorLength_(0),
      subkeys_(0), values_(0) {
    static const int isWindows95 = CheckForWindows95();

    if (!key) {
        SetErrorState(4, kNoKeyText);
        return;
    }

    unsigned long capacity = kFirstClassSize;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    auto query = [&]() -> long {
        DWORD length = capacity;
        const long status = RegQueryInfoKeyA(
            key, buffer.get(), &length, nullptr, &subkeys_, &longestSubkeyNameLength_,
            &longestSubkeyClassLength_, &values_, &longestValueNameLength_, &longestDataLength_,
            &securityDescriptorLength_, &lastWriteTime_);
        if (status == ERROR_SUCCESS)
            className_ = RWCString(buffer.get(), length < capacity ? length : capacity - 1);
        return status;
    };

    long status = query();
    // A class text too long for the buffer: NT and Wine say ERROR_MORE_DATA,
    // others ERROR_INSUFFICIENT_BUFFER, and neither reliably reports the
    // length needed, so ask for it alone and query again. The text may grow
    // in between; a few rounds settle it.
    for (int round = 0;
         round < 4 && (status == ERROR_INSUFFICIENT_BUFFER || status == ERROR_MORE_DATA); ++round) {
        DWORD needed = 0;
        if (RegQueryInfoKeyA(key, nullptr, &needed, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        capacity = needed + 1 > 2 * capacity ? needed + 1 : 2 * capacity;
        buffer.reset(new char[capacity]);
        status = query();
    }

    if (status != ERROR_SUCCESS) {
        className_ = RWCString();
        lastWriteTime_ = FILETIME{0, 0};
        longestDataLength_ = longestSubkeyClassLength_ = longestSubkeyNameLength_ = 0;
        longestValueNameLength_ = securityDescriptorLength_ = subkeys_ = values_ = 0;
        SetErrorState(1, kFailedText);
        return;
    }
    // The Windows 95 family counts the name's NUL as well.
    if (isWindows95 && longestSubkeyNameLength_ > 0)
        --longestSubkeyNameLength_;
}

int DIRegKeyInfo::CheckForWindows95() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version; // 148
    s_bIsWindows95 = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    return s_bIsWindows95;
}
