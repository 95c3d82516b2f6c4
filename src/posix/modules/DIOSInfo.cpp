// The version functions on POSIX systems: the kernel's uname record, read
// once per process. The numbers are the first three of the release
// ("6.1.0-18-amd64" gives 6, 1 and 0), the platform is DI_OS_other, and the
// additional text is the system's name, release and version as uname -srv
// prints them.
#include "di/DIOSInfo.h"

#include "internal/FirstUse.h"

#include <sys/utsname.h>

#include <cstring>
#include <string>

namespace {

struct OSVersion {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
    std::string additional;
};

OSVersion s_osVersion;
di::detail::FirstUse s_filled;

// The decimal number at text[at], its digits consumed; 0 when none. A
// number past 32 bits stops growing there (DWORD's range on Windows).
unsigned long Number(const char* text, std::size_t& at) {
    unsigned long value = 0;
    for (; text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned long next = value * 10 + static_cast<unsigned long>(text[at] - '0');
        value = next > 0xFFFFFFFFul ? 0xFFFFFFFFul : next;
    }
    return value;
}

// The field of size bytes up to its first NUL (uname's fields need not end
// in one when full).
std::string Field(const char* field, std::size_t size) {
    const void* const end = std::memchr(field, 0, size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

void EnsureFilled() {
    s_filled.Run([] {
        struct utsname name;
        if (uname(&name) != 0)
            return true; // zeros and an empty text, as for a failing GetVersionExA
        const std::string release = Field(name.release, sizeof name.release);
        std::size_t at = 0;
        unsigned long* const numbers[] = {&s_osVersion.major, &s_osVersion.minor,
                                          &s_osVersion.build};
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) {
                if (release.c_str()[at] != '.')
                    break;
                ++at;
            }
            *numbers[i] = Number(release.c_str(), at);
        }
        s_osVersion.additional = Field(name.sysname, sizeof name.sysname) + ' ' + release + ' ' +
                                 Field(name.version, sizeof name.version);
        return true;
    });
}

} // namespace

unsigned long DIOSMajorVersion() {
    EnsureFilled();
    return s_osVersion.major;
}

unsigned long DIOSMinorVersion() {
    EnsureFilled();
    return s_osVersion.minor;
}

unsigned long DIOSBuild() {
    EnsureFilled();
    return s_osVersion.build;
}

DI_OS_platform DIOSPlatform() {
    return DI_OS_other;
}

RWCString DIOSAdditionalInfo() {
    EnsureFilled();
    return RWCString(s_osVersion.additional.c_str(),
                     static_cast<unsigned>(s_osVersion.additional.size()));
}
