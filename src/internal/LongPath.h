// Paths for the wide calls, which take a path of any length when it carries
// the \\?\ prefix (and every path under the longPathAware manifest setting).
// Every call of the library that takes a caller's path goes through
// LongPath, so that a file is not missing because its path is long.
#pragma once

#include <cstddef>
#include <string>

namespace di::detail {

/// The longest path (in UTF-16 units) that is passed on as it was given:
/// MAX_PATH less room for a file name of 8.3 form, the limit of the calls
/// that make directories.
constexpr std::size_t kLongPathFrom = 260 - 12;

/// path (ANSI, NUL-terminated) in the form the wide calls take at any
/// length. A path of at most kLongPathFrom units without a prefix is only
/// converted, so relative and bare names keep their meaning (a bare library
/// name is still searched for). A longer one is made absolute, as the
/// system would (the current directory, both separators, "." and ".."
/// segments), and prefixed with \\?\ (\\?\UNC\ for a share); a path that
/// already has a \\?\ or \\.\ prefix is taken as it is. Never cuts a
/// character. False, with result unchanged, when the path holds bytes that
/// are no text of the code page or the system cannot make it absolute.
bool LongPath(const char* path, std::wstring& result);

} // namespace di::detail
