#include "di/DIRegKeyInfo.h"

#include "di/DIRegKey.h"

#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"

#include <windows.h>

namespace win32 = di::detail::win32;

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

    if (!key) {
        SetErrorState(DIRegKey::state_no_key, kNoKeyText);
        return;
    }

    // Every figure comes with the class text, which grows to fit: a class
    // too long for the buffer gives ERROR_MORE_DATA (NT, Wine) or
    // ERROR_INSUFFICIENT_BUFFER, with its length in characters, which under
    // a multi-byte code page may be fewer than its bytes; or, converted
    // into too small a buffer, it is cut before a character and reported as
    // whole, so a text that ends within a character of the end is asked for
    // again.
    const std::size_t margin = di::detail::AnsiCutMargin();
    FILETIME written{0, 0};
    di::detail::GrowBuffer buffer;
    std::size_t length = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& size) -> long {
            DWORD classLength = static_cast<DWORD>(capacity);
            const long result = RegQueryInfoKeyA(
                key, data, &classLength, nullptr, &subkeys_, &longestSubkeyNameLength_,
                &longestSubkeyClassLength_, &values_, &longestValueNameLength_, &longestDataLength_,
                &securityDescriptorLength_, &written);
            if (result == win32::kSuccess && classLength + margin >= capacity)
                return win32::kMoreData; // no room was left for the NUL, or it may be cut
            size =
                win32::IsTooSmall(result) ? static_cast<std::size_t>(classLength) + 1 : classLength;
            return result;
        },
        length);

    if (status != win32::kSuccess) {
        longestDataLength_ = longestSubkeyClassLength_ = longestSubkeyNameLength_ = 0;
        longestValueNameLength_ = securityDescriptorLength_ = subkeys_ = values_ = 0;
        SetErrorState(kFailedState, kFailedText);
        return;
    }
    className_ = RWCString(buffer.Data(), static_cast<unsigned>(length));
    lastWriteLow_ = written.dwLowDateTime;
    lastWriteHigh_ = written.dwHighDateTime;
    // The Windows 95 family counts the name's NUL as well.
    if (isWindows95 && longestSubkeyNameLength_ > 0)
        --longestSubkeyNameLength_;
}

FILETIME DIRegKeyInfo::LastWriteTime() const {
    return FILETIME{lastWriteLow_, lastWriteHigh_};
}

int DIRegKeyInfo::CheckForWindows95() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version; // 148
    s_bIsWindows95 = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    return s_bIsWindows95;
}
