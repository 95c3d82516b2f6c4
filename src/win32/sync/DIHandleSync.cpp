#include "di/DIHandleSync.h"

#include <windows.h>

HANDLE DIHandleSync::s_hInvalid = nullptr;

namespace {

HANDLE CurrentProcess() {
    // A pseudo-handle: the same value for every thread, never closed.
    static const HANDLE process = GetCurrentProcess();
    return process;
}

} // namespace

DIHandleSync::DIHandleSync(HANDLE handle) : handle_(handle), abandoned_(0) {}

DIHandleSync::DIHandleSync(const DIHandleSync& other)
    : DISync(), handle_(s_hInvalid), abandoned_(0) {
    Duplicate(other);
}

DIHandleSync::~DIHandleSync() {
    if (handle_ != s_hInvalid)
        CloseHandle(handle_);
}

int DIHandleSync::Lock(unsigned long timeout) {
    const DWORD r = WaitForSingleObject(handle_, timeout);
    abandoned_ = r == WAIT_ABANDONED ? 1 : 0;
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED ? 1 : 0;
}

DISync& DIHandleSync::operator=(const DIHandleSync& other) {
    if (this != &other) {
        if (handle_ != s_hInvalid)
            CloseHandle(handle_);
        Duplicate(other);
    }
    return *this;
}

void DIHandleSync::Duplicate(const DIHandleSync& other) {
    HANDLE copy = s_hInvalid;
    if (other.handle_ == s_hInvalid ||
        !DuplicateHandle(CurrentProcess(), other.handle_, CurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        copy = s_hInvalid;
    handle_ = copy;
}
