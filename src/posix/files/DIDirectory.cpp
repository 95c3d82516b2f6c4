#include "di/DIDirectory.h"

#include "TempFiles.h"

#include <cstdlib>
#include <memory>

#include <unistd.h>

RWCString DITempDirectory() {
    // $TMPDIR as the system's programs take it, else /tmp; like GetTempPath,
    // the directory is named whether it exists or not.
    const char* const set = std::getenv("TMPDIR");
    RWCString directory;
    if (!di::detail::AbsolutePath(set && *set ? set : "/tmp", directory))
        return RWCString();
    if (directory.length() == 0 || directory(directory.length() - 1) != '/')
        directory.append('/');
    return directory;
}

RWCString DICurrentDirectory() {
    // getcwd allocates what the directory needs, of any length.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current || current.get()[0] != '/')
        return RWCString();
    return RWCString(current.get());
}
