#include "di/DIHandleCloser.h"

#include <windows.h>

DIHandleCloser::~DIHandleCloser() { Close(); }

int DIHandleCloser::Close() {
    if (variable_ == closed_)
        return 1;
    if (!CloseHandle(variable_))
        return 0;
    variable_ = closed_;
    return 1;
}
