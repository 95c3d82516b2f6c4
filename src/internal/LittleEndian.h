// The fields of Windows file formats (PE headers, resource directories,
// version blocks) read from bytes of any alignment in little-endian order,
// and the bounds and alignment arithmetic every reader of them does.
// Portable: the readers of outside bytes on every system share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace di::detail {

/// The 16-bit little-endian value at p.
inline unsigned Word(const unsigned char* p) noexcept {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

/// The 32-bit little-endian value at p.
inline std::uint32_t DoubleWord(const unsigned char* p) noexcept {
    return static_cast<std::uint32_t>(Word(p)) | static_cast<std::uint32_t>(Word(p + 2)) << 16;
}

/// True when bytes bytes at offset lie whole inside size bytes (no sum that
/// could wrap is formed).
inline bool Inside(std::size_t offset, std::size_t bytes, std::size_t size) noexcept {
    return offset <= size && bytes <= size - offset;
}

/// offset rounded up to the next multiple of 4, where a version block's
/// parts begin.
inline std::size_t Aligned(std::size_t offset) noexcept {
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

} // namespace di::detail
