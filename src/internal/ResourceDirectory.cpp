#include "internal/ResourceDirectory.h"

#include "internal/LittleEndian.h"

namespace di::detail {

namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNewHeaderOffset = 0x3C; // e_lfanew
constexpr std::size_t kFileHeaderSize = 20;    // after the 4-byte signature
constexpr std::size_t kDirectorySize = 16;     // IMAGE_RESOURCE_DIRECTORY
constexpr std::size_t kEntrySize = 8;          // IMAGE_RESOURCE_DIRECTORY_ENTRY
constexpr std::uint32_t kIsDirectory = 0x80000000u;
constexpr std::uint32_t kResourceDirectoryIndex = 2; // IMAGE_DIRECTORY_ENTRY_RESOURCE

// Where the resource directory of the image begins, and the image's true
// extent (the bytes given, at most SizeOfImage); false when the headers are
// not a PE image's inside the bytes given. root is 0 when there is none.
bool ResourceRoot(const unsigned char* image, std::size_t size, std::size_t& root,
                  std::size_t& extent) {
    if (!image || size < kDosHeaderSize || image[0] != 'M' || image[1] != 'Z')
        return false;
    const std::size_t nt = DoubleWord(image + kNewHeaderOffset);
    if (!Inside(nt, 4 + kFileHeaderSize, size) || DoubleWord(image + nt) != 0x00004550u)
        return false;
    const std::size_t optionalSize = Word(image + nt + 4 + 16);
    const std::size_t optional = nt + 4 + kFileHeaderSize;
    if (!Inside(optional, optionalSize, size) || optionalSize < 2)
        return false;
    // PE32 and PE32+ differ in where the data directories begin.
    const unsigned magic = Word(image + optional);
    const std::size_t counted = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (counted == 0 || optionalSize < counted + 4)
        return false;
    const std::size_t sizeOfImage = DoubleWord(image + optional + 56);
    extent = sizeOfImage < size ? sizeOfImage : size;
    root = 0;
    const std::size_t directory = optional + counted + 4 + 8 * kResourceDirectoryIndex;
    if (DoubleWord(image + optional + counted) <= kResourceDirectoryIndex ||
        directory + 8 > optional + optionalSize)
        return true;
    root = DoubleWord(image + directory);
    return true;
}

class Walker {
public:
    Walker(const unsigned char* image, std::size_t extent, std::size_t root)
        : image_(image), extent_(extent), root_(root) {}

    // The directory at offset (from the resource root) with every entry it
    // counts inside the image; its entries' start and counts.
    bool Directory(std::uint32_t offset, std::size_t& entries, std::size_t& named,
                   std::size_t& numbered) const {
        const std::size_t at = root_ + offset;
        if (!Inside(root_, offset, extent_) || !Inside(at, kDirectorySize, extent_))
            return false;
        named = Word(image_ + at + 12);
        numbered = Word(image_ + at + 14);
        entries = at + kDirectorySize;
        return Inside(entries, (named + numbered) * kEntrySize, extent_);
    }

    // The numbered entry id among the directory's, which must lead to a
    // directory: its offset, or false when there is none (the first one
    // that matches counts).
    bool Numbered(std::size_t entries, std::size_t named, std::size_t numbered, std::uint32_t id,
                  std::uint32_t& offset) const {
        for (std::size_t i = named; i < named + numbered; ++i) {
            const unsigned char* entry = image_ + entries + i * kEntrySize;
            if (DoubleWord(entry) != id)
                continue;
            const std::uint32_t target = DoubleWord(entry + 4);
            if (!(target & kIsDirectory))
                return false;
            offset = target & ~kIsDirectory;
            return true;
        }
        return false;
    }

    // The data entry at offset (from the resource root), whole inside the
    // image, with its data's extent checked.
    bool Data(std::uint32_t offset, ResourceData& data) const {
        const std::size_t at = root_ + offset;
        if (!Inside(root_, offset, extent_) || !Inside(at, kResourceDataEntrySize, extent_))
            return false;
        data.entry = at;
        data.rva = DoubleWord(image_ + at);
        data.size = DoubleWord(image_ + at + 4);
        data.inside = Inside(data.rva, data.size, extent_);
        return true;
    }

private:
    const unsigned char* image_;
    std::size_t extent_;
    std::size_t root_;
};

} // namespace

ResourceWalk FindResourceData(const unsigned char* image, std::size_t size, std::uint32_t type,
                              std::uint32_t name, std::vector<ResourceData>& entries) {
    entries.clear();
    std::size_t root = 0, extent = 0;
    if (!ResourceRoot(image, size, root, extent))
        return ResourceWalk::broken;
    if (root == 0)
        return ResourceWalk::none;
    const Walker walker(image, extent, root);

    // Type, then name: one numbered entry each, leading to a directory.
    std::uint32_t offset = 0;
    std::size_t at = 0, named = 0, numbered = 0;
    for (const std::uint32_t id : {type, name}) {
        if (!walker.Directory(offset, at, named, numbered))
            return ResourceWalk::broken;
        if (!walker.Numbered(at, named, numbered, id, offset))
            return ResourceWalk::none;
    }
    // The languages: every entry that is data, named or numbered.
    if (!walker.Directory(offset, at, named, numbered))
        return ResourceWalk::broken;
    for (std::size_t i = 0; i < named + numbered; ++i) {
        const std::uint32_t target = DoubleWord(image + at + i * kEntrySize + 4);
        if (target & kIsDirectory)
            continue;
        ResourceData data;
        if (!walker.Data(target, data)) {
            entries.clear();
            return ResourceWalk::broken;
        }
        entries.push_back(data);
    }
    return entries.empty() ? ResourceWalk::none : ResourceWalk::found;
}

} // namespace di::detail
