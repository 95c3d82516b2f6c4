// The look-up of a value in a version resource block that CheckVersionBlock
// accepted, as the system's VerQueryValue finds it: the query is a path of
// keys separated by '\' ("\StringFileInfo\040904b0\ProductName"; empty
// parts are skipped, and no part at all names the root's value, the fixed
// information), each key matched among the children of the node before,
// the first that matches counting. Keys match ignoring the case of ASCII
// letters; the query is UTF-8, compared with the wide layout's UTF-16 keys
// unit by unit and with the 16-bit layout's keys byte by byte. Portable.
#pragma once

#include "internal/VersionBlock.h"

#include <cstddef>
#include <string>

namespace di::detail {

/// The value that query names in the checked block data (its layout from
/// CheckVersionBlock): true with value set, false when no node matches or
/// the query is no UTF-8. The value lies inside its node. Never throws but
/// std::bad_alloc.
bool QueryVersionValue(const unsigned char* data, const VersionBlockLayout& layout,
                       const char* query, VersionValue& value);

/// UTF-16LE text of units code units (up to its first NUL unit) as UTF-8
/// into out; false, with out unchanged, at an unpaired surrogate.
bool Utf8FromUtf16(const unsigned char* text, std::size_t units, std::string& out);

} // namespace di::detail
