// The walk of a module's resource directory to the data entries of one
// resource, made before the system is asked for the resource: a module file
// is outside input, and its directory claims offsets and sizes that the
// system turns into pointers without bounds. Portable: it reads raw
// little-endian bytes of the image as the loader maps it (the headers at the
// start, every section at its relative virtual address), PE32 or PE32+.
//
// FindResourceData reads only inside the image (the bytes given, and no
// more than the headers' SizeOfImage): the headers, the resource directory
// that the optional header's third data directory names, and the path that
// a look-up by number takes through it, three levels deep and no deeper (so
// no offset can lead it round in a loop):
// - the root directory's numbered entries, for the entry of the type;
// - that entry's directory's numbered entries, for the entry of the name;
// - every entry of that directory that is data (one per language).
// Each directory (its header and every entry it counts) and each data entry
// reached must lie whole inside the image, else the directory is broken.
// Each data entry found then tells whether the data it claims lies whole
// inside the image, computed without wrap-around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace di::detail {

/// The resource type of version information (RT_VERSION).
constexpr std::uint32_t kVersionResourceType = 16;
/// The size of a data entry (IMAGE_RESOURCE_DATA_ENTRY).
constexpr std::size_t kResourceDataEntrySize = 16;

/// One data entry of the resource, as the image holds it.
struct ResourceData {
    std::size_t entry = 0;  ///< where the data entry begins, from the image's start
    std::uint32_t rva = 0;  ///< where its data begins (relative to the image's start)
    std::uint32_t size = 0; ///< the data's size in bytes
    bool inside = false;    ///< the data lies whole inside the image
};

/// What the walk found.
enum class ResourceWalk {
    found,  ///< the resource's data entries are listed
    none,   ///< no resource directory, or no such type, name or data entry in it
    broken, ///< the headers are not a PE image's, or a directory or data entry reached leaves the
            ///< image
};

/// Walks the image of size readable bytes (its start is the headers) to the
/// data entries of the resource of numbered type and name, in the order the
/// directory lists them; entries is emptied first and filled only when the
/// result is found. Never throws but std::bad_alloc.
ResourceWalk FindResourceData(const unsigned char* image, std::size_t size, std::uint32_t type,
                              std::uint32_t name, std::vector<ResourceData>& entries);

} // namespace di::detail
