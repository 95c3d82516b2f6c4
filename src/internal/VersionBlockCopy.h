// The copy of a module's version resource that the version queries read,
// made as the system's own read (GetFileVersionInfo) makes it from the
// resource's bytes: the resource, cut to the longest root a block can
// have, in a zeroed buffer of twice the bytes taken and four (room for the
// ANSI texts that the "A" queries convert behind the root), checked by
// CheckVersionBlock against the resource's true size, and, for a block of
// the wide layout, the mark "FE2X" written right behind its root, where the
// system's read leaves it. Portable: it reads and writes raw bytes.
#pragma once

#include "internal/VersionBlock.h"

#include <cstddef>
#include <memory>

namespace di::detail {

/// The mark behind a wide block's root, and its length in bytes.
constexpr char kCopiedBlockMark[] = "FE2X";
constexpr std::size_t kCopiedBlockMarkSize = 4;

/// A copied block: its bytes, how many, and what the check learned of it.
struct VersionBlockCopy {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    VersionBlockLayout layout;
};

/// Copies the resource of size bytes at resource into copy (replacing what
/// it held) as above. True when the block passes the check; false
/// otherwise, and then copy holds the bytes but its layout says nothing.
/// Nothing past min(size, kMaxVersionLength) bytes of resource is read.
/// Never throws but std::bad_alloc.
bool CopyVersionBlock(const unsigned char* resource, std::size_t size, VersionBlockCopy& copy);

} // namespace di::detail
