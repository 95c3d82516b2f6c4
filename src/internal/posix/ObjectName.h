// The name of a named kernel object (a mutex, semaphore or event) as a file
// name in the shared-memory directory. Windows names may hold any byte but
// a backslash after an optional "Global\" or "Local\" prefix, up to
// MAX_PATH characters; "Local\X" is "X". Every byte outside [A-Za-z0-9_-]
// is escaped ("%2F" for '/'), so no name reaches another directory or a
// hidden file; a name whose escaped form would pass kMaxEscaped bytes is
// stored under a hash of it instead (the object keeps the whole name, which
// an opener checks).
#pragma once

#include <string>

namespace di::detail {

/// MAX_PATH: the longest name Windows takes for these objects.
constexpr std::size_t kMaxObjectName = 260;
/// The longest escaped name kept readable in the file name.
constexpr std::size_t kMaxEscaped = 180;

struct ObjectName {
    enum problem { none, backslash, too_long };
    /// Why the name cannot name an object (none: it can).
    problem fault = none;
    /// The file in the shared-memory directory ("di.l.Name"), when it can.
    std::string file;
    /// The name as the object keeps it: its scope letter, then the name.
    std::string whole;
};

/// Maps a name (not null); an empty one (or a bare prefix) has the fault
/// backslash, as no object can bear it.
ObjectName MapObjectName(const char* name);

} // namespace di::detail
