#include "internal/VersionBlockCopy.h"

#include <algorithm>
#include <cstring>

namespace di::detail {

bool CopyVersionBlock(const unsigned char* resource, std::size_t size, VersionBlockCopy& copy) {
    // No root is longer than kMaxVersionLength, so no more of a larger
    // resource is taken: whatever size the directory claims, the copy stays
    // small. A length claimed past the resource meets zeros.
    const std::size_t taken = std::min(size, kMaxVersionLength);
    copy.size = 2 * taken + 4;
    copy.data.reset(new unsigned char[copy.size]());
    copy.layout = VersionBlockLayout();
    if (taken)
        std::memcpy(copy.data.get(), resource, taken);
    if (!CheckVersionBlock(copy.data.get(), copy.size, taken, copy.layout))
        return false;
    // The root lies inside the bytes taken, so the mark fits behind it.
    if (copy.layout.wide)
        std::memcpy(copy.data.get() + copy.layout.length, kCopiedBlockMark, kCopiedBlockMarkSize);
    return true;
}

} // namespace di::detail
