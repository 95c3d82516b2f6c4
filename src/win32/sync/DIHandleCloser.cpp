#include "di/DIHandleCloser.h"

#include "internal/Win32Handles.h"

DIHandleCloser::~DIHandleCloser() {
    Close();
}

int DIHandleCloser::Close() {
    if (variable_ == closed_)
        return 1;
    // The variable keeps its handle when the system refuses to close it.
    if (!di::detail::OwnedHandle(variable_).Close())
        return 0;
    variable_ = closed_;
    return 1;
}
