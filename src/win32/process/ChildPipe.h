// One end of a child's standard-stream pipe held by the parent, read or
// written with overlapped calls so that one thread can serve the child's
// input and both its outputs at once. The pipe is a named pipe of its own
// (anonymous pipes cannot be overlapped), one instance, local clients only;
// the child's end is opened inheritable, the parent's is not.
#pragma once

#include "internal/Win32Handles.h"

#include <windows.h>

#include <memory>
#include <new>

namespace di::detail {

class ChildPipe {
public:
    /// The bytes one read asks for, and the system's buffer of the pipe.
    static constexpr DWORD kChunk = 256 * 1024;

    /// What a step of a read or write found.
    enum Step { done, pending, ended, failed };

    ChildPipe() = default;
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;
    /// Cancels an operation still pending, then closes.
    ~ChildPipe() { Close(); }

    /// Makes the pipe: childReads for the child's input. The child's end
    /// (inheritable) goes to childEnd. The system's code on failure.
    unsigned long Create(bool childReads, OwnedHandle& childEnd);
    bool IsOpen() const { return pipe_.IsValid(); }
    /// Cancels an operation still pending and closes this end and its event.
    void Close() noexcept;

    /// Reads: starts a read when none is pending, or looks whether the
    /// pending one completed. done with bytes set (Data() holds them; 0
    /// bytes may come), pending, ended (the child's end closed), failed
    /// with error set.
    Step Read(DWORD& bytes, unsigned long& error);
    const char* Data() const { return buffer_.get(); }
    /// Writes: starts writing length bytes of data (which must stay until
    /// the write is done) or looks at the pending write: done with the
    /// bytes written, pending, ended (the child closed its end), failed.
    Step Write(const char* data, DWORD length, DWORD& bytes, unsigned long& error);
    /// Cancels the pending operation and waits for it to stop: the bytes it
    /// moved before it stopped (0 when none was pending).
    DWORD Cancel() noexcept;
    /// The event set when the pending operation completes.
    HANDLE Event() const { return event_.Get(); }
    bool Pending() const { return pending_; }

private:
    Step Finish(DWORD& bytes, unsigned long& error);

    OwnedHandle pipe_;
    OwnedHandle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    std::unique_ptr<char[]> buffer_;
};

} // namespace di::detail
