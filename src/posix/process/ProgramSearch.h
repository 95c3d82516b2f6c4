// Where a child's program is. A name holding a '/' is taken as written
// (relative to the current directory, made absolute here so that the
// child's working directory does not change it). A bare name is searched
// for in the absolute directories of path, in order, never in the current
// directory: an empty entry or a relative one (which names it) is skipped.
// Without a PATH the system's default (confstr _CS_PATH) is searched. A
// directory of the name is passed over; so is a file that this process may
// not run, as execvp does, reported when nothing else is found. Nothing is
// added to the name (no ".exe").
#pragma once

#include <string>

namespace di::detail {

/// The absolute path of the file program names; false, with errno's code
/// in error (ENOENT when no directory holds it, EACCES when only files
/// this process may not run do, or for a named directory), when there is none. path
/// is the child's PATH (':'-separated), null when it has none.
bool FindProgram(const std::string& program, const std::string* path, std::string& result,
                 int& error);

} // namespace di::detail
