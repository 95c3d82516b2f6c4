// DIHandleCloser is the scoped closer of a Win32 handle variable: it closes
// whatever handle the variable holds when the scope ends, however it ends,
// and sets the variable to its "closed" value. The variable stays the
// caller's: hand the handle on by setting the variable to the closed value
// (or calling Close) before the scope ends. Its destructor never throws.
// On POSIX systems it closes the library's handles (DIHandleSync.h); a
// value that is not an open one is CloseHandle's failure.
#pragma once

#include "di/DIExport.h"

#include "di/DIWin32Types.h"

class DI_API DIHandleCloser {
public:
    /// Remembers the variable and the value it holds when it holds no
    /// handle (null, or INVALID_HANDLE_VALUE for files); closes nothing.
    DIHandleCloser(HANDLE& variable, HANDLE closed) : variable_(variable), closed_(closed) {}
    DIHandleCloser(const DIHandleCloser&) = delete;
    DIHandleCloser& operator=(const DIHandleCloser&) = delete;
    /// Close(), result ignored.
    ~DIHandleCloser();

    /// 1 when the variable holds the closed value. Otherwise CloseHandle:
    /// on success the variable becomes the closed value and 1 is returned;
    /// on failure 0, and the variable keeps its handle.
    int Close();

private:
    HANDLE& variable_;
    HANDLE closed_;
};
