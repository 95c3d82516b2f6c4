// Where a child's program is: a name with a directory part is taken as
// written (relative to the current directory); a bare name is searched for
// in this program's directory, the system directory, the Windows directory
// and then the absolute directories of path, never in the current
// directory (nor in a relative directory of path, which names it). A name
// whose last segment has no '.' gets ".exe", as CreateProcess adds it.
#pragma once

#include <string>

namespace di::detail {

/// The full path of the file program names; false, with the system's code
/// in error (ERROR_FILE_NOT_FOUND when no directory holds it), when there
/// is none. path is the child's PATH (';'-separated).
bool FindProgram(const std::wstring& program, const std::wstring& path, std::wstring& result,
                 unsigned long& error);

} // namespace di::detail
