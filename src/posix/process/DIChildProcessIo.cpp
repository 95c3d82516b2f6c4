// DIChildProcess's input and output on POSIX systems: Write, Read and
// Communicate over the non-blocking pipes, served by poll() in the
// calling thread.
#include "di/DIChildProcess.h"

#include "internal/posix/DescriptorIo.h"
#include "posix/process/ChildProcessState.h"

#include <cerrno>
#include <memory>
#include <string>

#include <poll.h>
#include <unistd.h>

using di::detail::Deadline;
using di::detail::RefuseBeforeStart;
using di::detail::ThrowChild;

namespace {

// The bytes one read or write moves at most.
constexpr std::size_t kChunk = 256 * 1024;

[[noreturn]] void IoFailed(int code, const char* what) {
    ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(code), what);
}

// Caps one transfer at kChunk and leaves the rest to the caller's loop: 600000 bytes go as 262144,
// 262144 and 75712 when each write takes all it is offered.
std::size_t ChunkOf(unsigned long left) {
    return left > kChunk ? kChunk : static_cast<std::size_t>(left);
}

// The end of an output: its descriptor closes and later reads give 0.
void EndOutput(DIChildProcess::State& state, int index) {
    state.outputEnded[index] = true;
    state.outputs[index].Reset();
}

// One read of an output: 1 with bytes appended, 0 at the end, -1 when
// nothing is there yet.
int ReadStep(DIChildProcess::State& state, int index, RWCString& sink, char* buffer) {
    const ssize_t got = di::detail::ReadSome(state.outputs[index].Get(), buffer, kChunk);
    if (got > 0) {
        sink.append(buffer, static_cast<unsigned>(got));
        return 1;
    }
    if (got == 0) {
        EndOutput(state, index);
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return -1;
    IoFailed(errno, "Reading the child's output failed");
}

// Ends the child's tree after time ran out and waits a bounded moment for
// its end (the tree ends at once).
void EndAfterTimeout(DIChildProcess& child, DIChildProcess::State& state) {
    child.Kill();
    // The result is dropped: the timeout is reported whether or not the end was seen within this
    // wait. The outputs stay as they are; only the input is closed.
    di::detail::ChildEnded(state, 5000);
    state.input.Reset();
}

} // namespace

// Gives 1 once all of data is in the pipe and 0 when time runs out first; part of it may be
// written by then, and the count is not reported. A length of 0 gives 1 without a write, but still
// needs an open input.
int DIChildProcess::Write(const char* data, unsigned long length, unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    if (!state.input)
        IoFailed(EBADF, "The child's standard input is not an open pipe");
    const Deadline deadline(timeout);
    unsigned long written = 0;
    while (written < length) {
        const ssize_t put =
            di::detail::WriteSome(state.input.Get(), data + written, ChunkOf(length - written));
        if (put > 0) {
            written += static_cast<unsigned long>(put);
            continue;
        }
        if (put < 0 && errno == EPIPE)
            IoFailed(EPIPE, "The child closed its standard input");
        // What gets past this test is a full pipe or a write that moved nothing, and both wait for
        // room below. Writing before polling means a timeout of 0 still sends what fits.
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            IoFailed(errno, "Writing to the child's standard input failed");
        pollfd ready{state.input.Get(), POLLOUT, 0};
        const int polled = di::detail::PollUntil(&ready, 1, deadline);
        if (polled < 0)
            IoFailed(errno, "Waiting for the child's standard input failed");
        if (polled == 0)
            return 0;
    }
    return 1;
}

void DIChildProcess::CloseInput() {
    RefuseBeforeStart(*state_);
    state_->input.Reset();
}

int DIChildProcess::Read(output_stream which, RWCString& data, unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    const int index = which == standard_error ? 1 : 0;
    // This comes before the descriptor test because EndOutput has closed the descriptor by then: a
    // read after the end gives 0 again instead of throwing EBADF.
    if (state.outputEnded[index])
        return 0;
    if (!state.outputs[index])
        IoFailed(EBADF, "That output of the child is not a pipe");
    const Deadline deadline(timeout);
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const int step = ReadStep(state, index, data, buffer.get());
        if (step >= 0)
            return step;
        pollfd ready{state.outputs[index].Get(), POLLIN, 0};
        const int polled = di::detail::PollUntil(&ready, 1, deadline);
        if (polled < 0)
            IoFailed(errno, "Waiting for the child's output failed");
        if (polled == 0)
            return -1;
    }
}

// Feeds the input and drains both outputs in one loop, so a child blocked on a full output pipe
// cannot stall the caller in a write. Gives 1 when the child has ended in time and 0 when time ran
// out and it was killed; output and error then keep what was read so far.
int DIChildProcess::Communicate(const RWCString& input, RWCString& output, RWCString& error,
                                unsigned long timeout) {
    State& state = *state_;
    RefuseBeforeStart(state);
    output = RWCString();
    error = RWCString();
    RWCString* const sinks[2] = {&output, &error};
    const Deadline deadline(timeout);
    const std::unique_ptr<char[]> buffer(new char[kChunk]);

    unsigned long written = 0;
    const unsigned long total = input.length();
    // The loop below closes the input only after a write that moved bytes, so an empty input is
    // closed here to give the child its end of file.
    if (state.input && total == 0)
        state.input.Reset();

    // Moves what can move without waiting, then polls for the rest.
    for (;;) {
        pollfd ready[3];
        nfds_t count = 0;
        while (state.input) {
            const ssize_t put = di::detail::WriteSome(state.input.Get(), input.data() + written,
                                                      ChunkOf(total - written));
            if (put > 0) {
                written += static_cast<unsigned long>(put);
                // Closing right after the last byte lets a child that reads to the end of its
                // input finish; it also ends this inner loop.
                if (written >= total)
                    state.input.Reset();
                continue;
            }
            // The child closed its input: the rest is not wanted.
            if (put < 0 && errno == EPIPE) {
                state.input.Reset();
                break;
            }
            if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                IoFailed(errno, "Writing to the child's standard input failed");
            ready[count++] = pollfd{state.input.Get(), POLLOUT, 0};
            break;
        }
        for (int index = 0; index < 2; ++index) {
            while (state.outputs[index] && !state.outputEnded[index]) {
                if (ReadStep(state, index, *sinks[index], buffer.get()) < 0) {
                    ready[count++] = pollfd{state.outputs[index].Get(), POLLIN, 0};
                    break;
                }
            }
        }
        if (count == 0)
            break;
        // Which entry became ready is not looked at: the next round tries each open pipe again,
        // and one that would still block re-enters the set.
        const int polled = di::detail::PollUntil(ready, count, deadline);
        if (polled < 0)
            IoFailed(errno, "Waiting for the child's pipes failed");
        if (polled == 0) {
            EndAfterTimeout(*this, state);
            return 0;
        }
    }
    // The wait for the child's end spends what the pipes left of the same deadline: of a timeout
    // of 2000 with 1500 used, 500 remain. A negative rest stands for no limit.
    const int left = deadline.Remaining();
    if (!di::detail::ChildEnded(state, left < 0 ? Deadline::kInfinite
                                                : static_cast<unsigned long>(left))) {
        EndAfterTimeout(*this, state);
        return 0;
    }
    return 1;
}
