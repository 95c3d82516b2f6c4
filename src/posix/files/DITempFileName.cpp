/*
 * Makes a temporary file, closes it and returns its name, deleting the file unless keep is
 * nonzero.
 */
#include "di/DITempFileName.h"

#include "TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

RWCString DITempFileName(const RWCString& directory, int keep) {
    RWCString name;
    di::detail::OwnedFd fd = di::detail::MakeTempFile(directory, O_WRONLY, name);
    fd.Reset();
    if (!keep)
        ::unlink(name.data());
    return name;
}
