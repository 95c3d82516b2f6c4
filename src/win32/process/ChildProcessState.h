// What a DIChildProcess holds: its settings until Start(), then the
// process, its job and the parent's ends of the standard-stream pipes.
// Shared by the class's start (DIChildProcess.cpp) and its input and
// output (DIChildProcessIo.cpp).
#pragma once

#include "di/DIChildProcess.h"
#include "internal/Win32Handles.h"
#include "win32/process/ChildEnvironment.h"
#include "win32/process/ChildPipe.h"

#include <memory>
#include <string>

struct DIChildProcess::State {
    struct Stream {
        stream_mode mode = inherit;
        std::wstring path;
    };

    DICommandLine line{""};
    std::wstring directory;
    std::unique_ptr<di::detail::ChildEnvironment> environment; ///< null: the parent's
    Stream streams[3];                                         ///< input, output, error
    bool killOnClose = false;
    int noWindow = -1; ///< -1: when this process has no console

    di::detail::OwnedHandle job;
    di::detail::OwnedHandle process;
    unsigned long id = 0;
    di::detail::ChildPipe input;
    di::detail::ChildPipe outputs[2]; ///< standard output, standard error
    bool outputEnded[2] = {false, false};
};

namespace di::detail {

/// Throws DIChildProcessE with reason r, the system's code and the text.
[[noreturn]] void ThrowChild(DIChildProcessE::reason r, unsigned long code,
                             const std::string& text);

} // namespace di::detail
