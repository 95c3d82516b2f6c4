// The number of descriptors this process has open, counted in
// /proc/self/fd (the listing's own descriptor included, the same in every
// count): tests compare it before and after a call to show it leaves none.
#pragma once

#include <cstddef>

#include <dirent.h>

namespace ditest {

/// The open descriptors of this process; 0 when they cannot be listed.
inline std::size_t OpenDescriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(listing);
    return count;
}

} // namespace ditest
