#include "internal/PeImage.h"

#include "internal/LittleEndian.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace di::detail {

namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNewHeaderOffset = 0x3C; // e_lfanew
constexpr std::size_t kFileHeaderSize = 20;    // after the 4-byte signature
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2; // IMAGE_DIRECTORY_ENTRY_RESOURCE

// The image's bytes, zeroed; calloc leaves the pages it does not touch
// unmade, so an image that is mostly zeros costs little.
struct FreeBytes {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};
using ImageBuffer = std::unique_ptr<unsigned char[], FreeBytes>;

} // namespace

PeRead ReadPeHeaders(const unsigned char* file, std::size_t size, PeHeaders& headers) {
    headers = PeHeaders();
    if (!file || size < kDosHeaderSize || file[0] != 'M' || file[1] != 'Z')
        return PeRead::no_image;
    const std::size_t nt = DoubleWord(file + kNewHeaderOffset);
    if (!Inside(nt, 4, size) || DoubleWord(file + nt) != 0x00004550u)
        return PeRead::no_image;
    if (!Inside(nt + 4, kFileHeaderSize, size))
        return PeRead::broken;
    const std::size_t sectionCount = Word(file + nt + 4 + 2);
    const std::size_t optionalSize = Word(file + nt + 4 + 16);
    const std::size_t optional = nt + 4 + kFileHeaderSize;
    if (!Inside(optional, optionalSize, size) || optionalSize < 2)
        return PeRead::broken;
    // PE32 and PE32+ differ in where the data directories begin.
    const unsigned magic = Word(file + optional);
    const std::size_t counted = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (counted == 0 || optionalSize < counted + 4)
        return PeRead::broken;
    PeHeaders read;
    read.sizeOfImage = DoubleWord(file + optional + 56);
    read.sizeOfHeaders = DoubleWord(file + optional + 60);
    if (read.sizeOfImage > kMaxPeImageSize || read.sizeOfHeaders > read.sizeOfImage)
        return PeRead::broken;
    const std::size_t directory = optional + counted + 4 + 8 * kResourceDirectoryIndex;
    if (DoubleWord(file + optional + counted) > kResourceDirectoryIndex &&
        directory + 8 <= optional + optionalSize) {
        read.resourceRva = DoubleWord(file + directory);
        read.resourceSize = DoubleWord(file + directory + 4);
    }

    const std::size_t table = optional + optionalSize;
    if (!Inside(table, sectionCount * kSectionHeaderSize, size) ||
        table + sectionCount * kSectionHeaderSize > read.sizeOfHeaders)
        return PeRead::broken;
    read.sections.reserve(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const unsigned char* const header = file + table + i * kSectionHeaderSize;
        const std::uint32_t virtualSize = DoubleWord(header + 8);
        const std::uint32_t rawSize = DoubleWord(header + 16);
        PeSection section;
        section.rva = DoubleWord(header + 12);
        section.rawOffset = DoubleWord(header + 20);
        if (rawSize > 0 && !Inside(section.rawOffset, rawSize, size))
            return PeRead::broken;
        section.mapped = virtualSize == 0 || rawSize < virtualSize ? rawSize : virtualSize;
        section.extent = virtualSize > section.mapped ? virtualSize : section.mapped;
        if (!Inside(section.rva, section.extent, read.sizeOfImage))
            return PeRead::broken;
        read.sections.push_back(section);
    }
    headers = std::move(read);
    return PeRead::found;
}

bool ReadImageBytes(const unsigned char* file, std::size_t size, const PeHeaders& headers,
                    std::uint32_t rva, std::size_t bytes, unsigned char* out) {
    if (!Inside(rva, bytes, headers.sizeOfImage))
        return false;
    if (bytes == 0)
        return true;
    std::memset(out, 0, bytes);
    // The headers, then each section in table order (a later one wins where
    // two claim the same bytes, as when the loader maps them in turn).
    const auto place = [&](std::size_t at, std::size_t mapped, std::size_t from) {
        const std::size_t begin = at > rva ? at : rva;
        const std::size_t end = at + mapped < rva + bytes ? at + mapped : rva + bytes;
        if (begin < end && Inside(from + (begin - at), end - begin, size))
            std::memcpy(out + (begin - rva), file + from + (begin - at), end - begin);
    };
    place(0, headers.sizeOfHeaders < size ? headers.sizeOfHeaders : size, 0);
    for (const PeSection& section : headers.sections)
        place(section.rva, section.mapped, section.rawOffset);
    return true;
}

PeRead ReadPeResource(const unsigned char* file, std::size_t size, std::uint32_t type,
                      std::uint32_t name, std::size_t most, std::vector<unsigned char>& data,
                      std::size_t& trueSize) {
    data.clear();
    trueSize = 0;
    PeHeaders headers;
    const PeRead check = ReadPeHeaders(file, size, headers);
    if (check != PeRead::found)
        return check;
    if (headers.resourceRva == 0)
        return PeRead::none;

    // The image, with the headers and the sections of the resource
    // directory in place.
    ImageBuffer image(
        static_cast<unsigned char*>(std::calloc(headers.sizeOfImage ? headers.sizeOfImage : 1, 1)));
    if (!image)
        throw std::bad_alloc();
    const auto placeAll = [&](std::size_t at, std::size_t mapped, std::size_t from) {
        if (mapped > 0)
            std::memcpy(image.get() + at, file + from, mapped);
    };
    placeAll(0, headers.sizeOfHeaders < size ? headers.sizeOfHeaders : size, 0);
    const std::uint64_t root = headers.resourceRva;
    const std::uint64_t rootEnd = root + (headers.resourceSize ? headers.resourceSize : 1);
    for (const PeSection& section : headers.sections) {
        const std::uint64_t begin = section.rva, end = begin + section.extent;
        if (begin < rootEnd && root < end)
            placeAll(section.rva, section.mapped, section.rawOffset);
    }

    std::vector<ResourceData> entries;
    const ResourceWalk walk =
        FindResourceData(image.get(), headers.sizeOfImage, type, name, entries);
    image.reset();
    if (walk == ResourceWalk::broken)
        return PeRead::unreadable;
    if (walk == ResourceWalk::none)
        return PeRead::none;
    const ResourceData& first = entries.front();
    if (!first.inside)
        return PeRead::unreadable;
    const std::size_t taken = first.size < most ? first.size : most;
    data.resize(taken);
    if (!ReadImageBytes(file, size, headers, first.rva, taken, data.data())) {
        data.clear();
        return PeRead::unreadable;
    }
    trueSize = first.size;
    return PeRead::found;
}

} // namespace di::detail
