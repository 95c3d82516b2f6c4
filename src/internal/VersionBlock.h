// The structure check of a version resource block (VS_VERSIONINFO), made
// once before the system is asked anything about the block: a block from a
// file is outside input, and the system's queries trust the lengths it
// claims. Portable: it reads raw little-endian bytes.
//
// A block is a tree of nodes. Each node starts with its length in bytes
// (16 bits) and the length of its value (16 bits); the wide layout (that of
// 32-bit modules) then has a type (1 for text, whose value length counts
// UTF-16 units; 0 for binary, counted in bytes) and a UTF-16 key, the
// 16-bit layout a key of bytes and a value counted in bytes. Key, value and
// each child begin on a 4-byte boundary from the node's start. The layout is
// told apart as the system does: the wide layout has its type, a small
// number, where the 16-bit layout has its key's first character.
//
// CheckVersionBlock accepts a block only when:
// - the root node's length is at most `limit` (the resource's true size)
//   and at most the bytes given;
// - every node has a length of at least its header, lies inside its parent
//   and its key ends (with its terminator) inside the node;
// - a node's value lies whole inside the node, and its children, each
//   starting at the next 4-byte boundary after the one before, cover the
//   rest of it exactly (no bytes left over past the boundary), at most
//   kMaxVersionDepth deep;
// - the root's value is the fixed information whole (at least
//   kFixedInfoSize bytes) beginning with the signature 0xFEEF04BD;
// - every "Translation" value below "VarFileInfo" holds whole pairs of
//   4 bytes.
// It then lists every value that a query can hand out, so that a result is
// bounded by the node that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace di::detail {

/// The size of the fixed information (VS_FIXEDFILEINFO).
constexpr std::size_t kFixedInfoSize = 52;
/// The signature that the fixed information starts with.
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
/// The deepest nesting accepted (real resources have four levels).
constexpr int kMaxVersionDepth = 16;
/// The longest root: its length is 16 bits, so no byte of a resource past
/// this is part of the block.
constexpr std::size_t kMaxVersionLength = 0xFFFF;

/// One value of a checked block, as offsets from the block's start.
struct VersionValue {
    std::size_t offset; ///< where the value begins
    std::size_t bytes;  ///< its size in bytes, inside its node
    bool utf16;         ///< a text of UTF-16 units (the wide layout's text type)
};

/// What the check learned of a block that it accepted.
struct VersionBlockLayout {
    bool wide = true;                 ///< the wide layout (else the 16-bit one)
    std::size_t length = 0;           ///< the root node's length
    std::size_t fixedOffset = 0;      ///< where the fixed information begins
    std::vector<VersionValue> values; ///< every value, in ascending offset order

    /// The value that begins at offset, or null when none does.
    const VersionValue* ValueAt(std::size_t offset) const;
};

/// Checks the block of size bytes whose resource is limit bytes long (pass
/// size when the true size is not known). True, with layout filled in, when
/// the block passes every rule above; false otherwise (layout then says
/// nothing). Never throws but std::bad_alloc.
bool CheckVersionBlock(const unsigned char* data, std::size_t size, std::size_t limit,
                       VersionBlockLayout& layout);

} // namespace di::detail
