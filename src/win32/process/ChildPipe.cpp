#include "win32/process/ChildPipe.h"

#include <atomic>
#include <string>

namespace di::detail {

namespace {

std::atomic<unsigned long> g_pipeCount{0};

// The child closed its end: a read or a write then says so.
bool IsEnd(unsigned long error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

} // namespace

unsigned long ChildPipe::Create(bool childReads, OwnedHandle& childEnd) {
    Close();
    event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_)
        return GetLastError();
    if (!childReads && !buffer_) {
        buffer_.reset(new (std::nothrow) char[kChunk]);
        if (!buffer_)
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    const std::wstring name = L"\\\\.\\pipe\\di-child-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++g_pipeCount) + L"-" +
                              std::to_wstring(GetTickCount64());
    const DWORD openMode = (childReads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) |
                           FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    pipe_.Reset(CreateNamedPipeW(name.c_str(), openMode,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                     PIPE_REJECT_REMOTE_CLIENTS,
                                 1, kChunk, kChunk, 0, nullptr));
    if (!pipe_)
        return GetLastError();
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    childEnd.Reset(CreateFileW(name.c_str(), childReads ? GENERIC_READ : GENERIC_WRITE, 0,
                               &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!childEnd) {
        const unsigned long error = GetLastError();
        pipe_.Reset();
        return error;
    }
    return 0;
}

DWORD ChildPipe::Cancel() noexcept {
    DWORD bytes = 0;
    if (pending_ && pipe_) {
        // The system writes into overlapped_ (and the buffer) until the
        // cancelled operation completes, which it does at once.
        CancelIoEx(pipe_.Get(), &overlapped_);
        if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, TRUE))
            bytes = 0;
    }
    pending_ = false;
    return bytes;
}

void ChildPipe::Close() noexcept {
    Cancel();
    pipe_.Reset();
    event_.Reset();
}

ChildPipe::Step ChildPipe::Finish(DWORD& bytes, unsigned long& error) {
    bytes = 0;
    if (!GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, FALSE)) {
        error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return pending;
        pending_ = false;
        return IsEnd(error) ? ended : failed;
    }
    pending_ = false;
    return done;
}

ChildPipe::Step ChildPipe::Read(DWORD& bytes, unsigned long& error) {
    bytes = 0;
    if (!pipe_) {
        error = ERROR_INVALID_HANDLE;
        return failed;
    }
    if (!pending_) {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.Get();
        pending_ = true;
        if (!ReadFile(pipe_.Get(), buffer_.get(), kChunk, nullptr, &overlapped_)) {
            error = GetLastError();
            if (error == ERROR_IO_PENDING)
                return pending;
            pending_ = false;
            return IsEnd(error) ? ended : failed;
        }
    }
    return Finish(bytes, error);
}

ChildPipe::Step ChildPipe::Write(const char* data, DWORD length, DWORD& bytes,
                                 unsigned long& error) {
    bytes = 0;
    if (!pipe_) {
        error = ERROR_INVALID_HANDLE;
        return failed;
    }
    if (!pending_) {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.Get();
        pending_ = true;
        if (!WriteFile(pipe_.Get(), data, length, nullptr, &overlapped_)) {
            error = GetLastError();
            if (error == ERROR_IO_PENDING)
                return pending;
            pending_ = false;
            return IsEnd(error) ? ended : failed;
        }
    }
    return Finish(bytes, error);
}

} // namespace di::detail
