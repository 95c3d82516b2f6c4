// DIChildProcess's input and output: Write, Read and Communicate over the
// overlapped pipes of ChildPipe, served by one thread waiting on their
// events.
#include "di/DIChildProcess.h"

#include "internal/WaitDeadline.h"
#include "win32/process/ChildProcessState.h"

#include <windows.h>

#include <string>

using di::detail::ChildPipe;
using di::detail::ThrowChild;

namespace {

void RefuseBeforeStart(const DIChildProcess::State& state) {
    if (!state.process)
        ThrowChild(DIChildProcessE::not_started, 0, "The child process has not been started");
}

[[noreturn]] void IoFailed(unsigned long code, const char* what) {
    ThrowChild(DIChildProcessE::io_failed, code, what);
}

} // namespace

int DIChildProcess::Write(const char* data, unsigned long length, unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    if (!state.input.IsOpen())
        IoFailed(ERROR_INVALID_HANDLE, "The child's standard input is not an open pipe");
    const di::detail::WaitDeadline deadline(timeout);
    unsigned long written = 0;
    while (written < length) {
        DWORD bytes = 0;
        unsigned long code = 0;
        const DWORD chunk = length - written > ChildPipe::kChunk
                                ? ChildPipe::kChunk
                                : static_cast<DWORD>(length - written);
        ChildPipe::Step step = state.input.Write(data + written, chunk, bytes, code);
        while (step == ChildPipe::pending) {
            // The caller's data must not be read after this returns: a write
            // that runs out of time is cancelled.
            if (WaitForSingleObject(state.input.Event(), deadline.Remaining()) != WAIT_OBJECT_0) {
                written += state.input.Cancel();
                return 0;
            }
            step = state.input.Write(data + written, chunk, bytes, code);
        }
        if (step == ChildPipe::ended)
            IoFailed(code, "The child closed its standard input");
        if (step == ChildPipe::failed)
            IoFailed(code, "Writing to the child's standard input failed");
        written += bytes;
    }
    return 1;
}

void DIChildProcess::CloseInput() {
    RefuseBeforeStart(*state_);
    state_->input.Close();
}

int DIChildProcess::Read(output_stream which, RWCString& data, unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    const int index = which == standard_error ? 1 : 0;
    ChildPipe& pipe = state.outputs[index];
    if (state.outputEnded[index])
        return 0;
    if (!pipe.IsOpen())
        IoFailed(ERROR_INVALID_HANDLE, "That output of the child is not a pipe");
    const di::detail::WaitDeadline deadline(timeout);
    for (;;) {
        DWORD bytes = 0;
        unsigned long code = 0;
        const ChildPipe::Step step = pipe.Read(bytes, code);
        if (step == ChildPipe::done && bytes > 0) {
            data.append(pipe.Data(), bytes);
            return 1;
        }
        if (step == ChildPipe::ended) {
            state.outputEnded[index] = true;
            pipe.Close();
            return 0;
        }
        if (step == ChildPipe::failed)
            IoFailed(code, "Reading the child's output failed");
        // A read stays pending when time runs out: what it brings comes
        // with the next call.
        if (step == ChildPipe::pending &&
            WaitForSingleObject(pipe.Event(), deadline.Remaining()) != WAIT_OBJECT_0)
            return -1;
    }
}

int DIChildProcess::Communicate(const RWCString& input, RWCString& output, RWCString& error,
                                unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    output = RWCString();
    error = RWCString();
    RWCString* const sinks[2] = {&output, &error};
    const di::detail::WaitDeadline deadline(timeout);

    // The input goes in pieces of at most a pipe's buffer, so that every
    // write completes as the child reads.
    unsigned long written = 0;
    const unsigned long total = input.length();
    bool writing = state.input.IsOpen();
    if (writing && total == 0) {
        state.input.Close();
        writing = false;
    }
    bool reading[2];
    for (int index = 0; index < 2; ++index)
        reading[index] = state.outputs[index].IsOpen() && !state.outputEnded[index];

    // Steps every operation that is not waiting, then waits for one.
    for (;;) {
        HANDLE events[3];
        DWORD count = 0;
        if (writing) {
            for (;;) {
                DWORD bytes = 0;
                unsigned long code = 0;
                const DWORD chunk = total - written > ChildPipe::kChunk
                                        ? ChildPipe::kChunk
                                        : static_cast<DWORD>(total - written);
                const ChildPipe::Step step =
                    state.input.Write(input.data() + written, chunk, bytes, code);
                if (step == ChildPipe::pending) {
                    events[count++] = state.input.Event();
                    break;
                }
                if (step == ChildPipe::failed)
                    IoFailed(code, "Writing to the child's standard input failed");
                written += bytes;
                // The child closed its input: the rest is not wanted.
                if (step == ChildPipe::ended || written >= total) {
                    state.input.Close();
                    writing = false;
                    break;
                }
            }
        }
        for (int index = 0; index < 2; ++index) {
            ChildPipe& pipe = state.outputs[index];
            while (reading[index]) {
                DWORD bytes = 0;
                unsigned long code = 0;
                const ChildPipe::Step step = pipe.Read(bytes, code);
                if (step == ChildPipe::pending) {
                    events[count++] = pipe.Event();
                    break;
                }
                if (step == ChildPipe::failed)
                    IoFailed(code, "Reading the child's output failed");
                if (step == ChildPipe::ended) {
                    state.outputEnded[index] = true;
                    pipe.Close();
                    reading[index] = false;
                    break;
                }
                sinks[index]->append(pipe.Data(), bytes);
            }
        }
        if (count == 0)
            break;
        const DWORD waited = WaitForMultipleObjects(count, events, FALSE, deadline.Remaining());
        if (waited == WAIT_TIMEOUT) {
            Kill();
            // The tree ends at once; its pipes then end too.
            WaitForSingleObject(state.process.Get(), 5000);
            state.input.Close();
            return 0;
        }
        if (waited == WAIT_FAILED)
            IoFailed(GetLastError(), "Waiting for the child's pipes failed");
    }
    if (WaitForSingleObject(state.process.Get(), deadline.Remaining()) != WAIT_OBJECT_0) {
        Kill();
        WaitForSingleObject(state.process.Get(), 5000);
        return 0;
    }
    return 1;
}
