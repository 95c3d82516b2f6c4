#include "di/DIHandleCloser.h"

#include "internal/posix/Waitable.h"

DIHandleCloser::~DIHandleCloser() {
    Close();
}

int DIHandleCloser::Close() {
    if (variable_ == closed_)
        return 1;
    // The variable keeps a handle that is not open (CloseHandle's failure).
    if (!di::detail::OwnedWaitableHandle(variable_).Close())
        return 0;
    variable_ = closed_;
    return 1;
}
