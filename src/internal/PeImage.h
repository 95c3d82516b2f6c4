// A Windows module (a PE file, PE32 or PE32+) read as a file, not loaded:
// its headers and section table, checked against the file's size before
// anything is read through them (a module file is outside input), then the
// image laid out as the loader maps it, so that the resource directory walk
// (ResourceDirectory.h) reads it. Portable: it reads raw little-endian bytes,
// so a program on any system can read a Windows file's resources.
//
// ReadPeHeaders accepts a file only when:
// - it begins with the DOS header ("MZ"), whose e_lfanew leads, inside the
//   file, to "PE\0\0", the file header and an optional header of a known
//   magic (0x10B or 0x20B) long enough for its fixed fields;
// - the section table, right after the optional header, lies whole inside
//   the file and inside SizeOfHeaders;
// - SizeOfImage is at most kMaxPeImageSize and SizeOfHeaders at most
//   SizeOfImage;
// - every section's file bytes (PointerToRawData, SizeOfRawData) lie whole
//   inside the file, and its extent in the image (VirtualAddress and the
//   larger of VirtualSize and the bytes it maps) inside SizeOfImage, all
//   computed without wrap-around.
// It takes a file without "MZ" or "PE\0\0" for no image at all, and any
// other failure for a broken one.
//
// ReadPeResource then lays out the image: SizeOfImage zeroed bytes, the
// file's first SizeOfHeaders bytes at the start, and the sections that hold
// the resource directory (those that the data directory's extent overlaps,
// or the one its first byte falls in) at their addresses; a section maps
// min(SizeOfRawData, VirtualSize) bytes of the file (all of SizeOfRawData
// when VirtualSize is 0). The rest reads as zeros. The walk runs there; the
// first data entry found (in directory order) must have its data whole
// inside the image, and its bytes are then read through the section table,
// so they may lie in any section.
#pragma once

#include "internal/ResourceDirectory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace di::detail {

/// The largest image laid out (SizeOfImage). A module is rarely a tenth of
/// it; a larger claim is taken for a broken file.
constexpr std::size_t kMaxPeImageSize = std::size_t(512) << 20;

/// One section of a checked file.
struct PeSection {
    std::uint32_t rva = 0;       ///< where it begins in the image
    std::uint32_t mapped = 0;    ///< how many bytes of the file it maps there
    std::uint32_t rawOffset = 0; ///< where those bytes begin in the file
    std::uint32_t extent = 0;    ///< its size in the image (mapped bytes and zeros)
};

/// What ReadPeHeaders learned of a file it accepted.
struct PeHeaders {
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t resourceRva = 0;  ///< the resource directory, 0 when there is none
    std::uint32_t resourceSize = 0; ///< its extent as the data directory claims it
    std::vector<PeSection> sections;
};

/// What a check or read found.
enum class PeRead {
    found,     ///< the headers are accepted (and, for a resource, its bytes read)
    no_image,  ///< not a PE file at all
    broken,    ///< a PE file whose headers or section table fail the rules above
    none,      ///< an accepted file without the resource asked for
    unreadable ///< the resource directory leaves the image, or the data entry's data does
};

/// Checks the headers of the file of size bytes; fills headers when the
/// result is found. Never throws but std::bad_alloc.
PeRead ReadPeHeaders(const unsigned char* file, std::size_t size, PeHeaders& headers);

/// Copies bytes bytes of the image from rva into out, as the loader maps
/// them (zeros where no section maps file bytes). False, with nothing
/// copied, when the range leaves the image.
bool ReadImageBytes(const unsigned char* file, std::size_t size, const PeHeaders& headers,
                    std::uint32_t rva, std::size_t bytes, unsigned char* out);

/// The resource of numbered type and name in the file of size bytes: with
/// found, data holds its first min(its size, most) bytes and trueSize its
/// size as the data entry gives it; data is emptied otherwise. Never throws
/// but std::bad_alloc.
PeRead ReadPeResource(const unsigned char* file, std::size_t size, std::uint32_t type,
                      std::uint32_t name, std::size_t most, std::vector<unsigned char>& data,
                      std::size_t& trueSize);

} // namespace di::detail
