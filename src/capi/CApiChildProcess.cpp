// Child processes for the C interface: a handle holds one DIChildProcess,
// whose exceptions become the statuses of the boundary.
#include "capi/CApiHandles.h"

#include "di/DIChildProcess.h"
#include "di/DICommandLine.h"
#include "di/RWCString.h"

#include <cstring>
#include <limits>

using namespace di::capi;

namespace {

DIChildProcess::stream_mode ModeOf(int mode) {
    switch (mode) {
    case DI_STREAM_NULL:
        return DIChildProcess::null_device;
    case DI_STREAM_FILE:
        return DIChildProcess::file;
    case DI_STREAM_PIPE:
        return DIChildProcess::pipe;
    case DI_STREAM_MERGED:
        return DIChildProcess::merged;
    default:
        return DIChildProcess::inherit;
    }
}

// The n bytes of text and a NUL in a new block for di_free, in *block;
// false when memory ran out.
bool CopyToBlock(const RWCString& text, char** block) {
    char* copy = static_cast<char*>(AllocateBlock(text.length() + std::size_t{1}));
    if (copy == nullptr)
        return false;
    if (text.length() > 0)
        std::memcpy(copy, text.data(), text.length());
    copy[text.length()] = '\0';
    *block = copy;
    return true;
}

} // namespace

extern "C" {

di_status DI_CALL di_child_create(const char* program, const char* const* args, size_t count,
                                  di_child* child) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(child, "child"); s != DI_OK)
            return s;
        if (di_status s = RequireText(program, "The program"); s != DI_OK)
            return s;
        if (count > 0)
            if (di_status s = RequirePointer(args, "args"); s != DI_OK)
                return s;
        if (count > std::numeric_limits<unsigned>::max() / 2)
            return Fail(DI_E_INVALID_ARGUMENT, "Too many arguments");
        DICommandLine arguments("");
        for (size_t i = 0; i < count; ++i) {
            if (di_status s = RequireText(args[i], "An argument"); s != DI_OK)
                return s;
            arguments.AppendArgument(RWCString(args[i]));
        }
        return MakeHandle<DIChildProcess>(Kind::child, child, program, arguments);
    });
}

di_status DI_CALL di_child_close(di_child child) {
    return Close(child, Kind::child);
}

di_status DI_CALL di_child_set_directory(di_child child, const char* directory) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (di_status s = RequireText(directory, "The directory", true); s != DI_OK)
            return s;
        process.Directory(directory);
        return DI_OK;
    });
}

di_status DI_CALL di_child_set_env(di_child child, const char* name, const char* value) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (di_status s = RequireText(name, "The variable's name"); s != DI_OK)
            return s;
        if (di_status s = RequireText(value, "The variable's value", true); s != DI_OK)
            return s;
        if (value == nullptr)
            process.RemoveEnvironment(name);
        else
            process.Environment(name, value);
        return DI_OK;
    });
}

di_status DI_CALL di_child_clear_env(di_child child) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        process.ClearEnvironment();
        return DI_OK;
    });
}

di_status DI_CALL di_child_set_stream(di_child child, int stream, int mode, const char* path) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (mode < DI_STREAM_INHERIT || mode > DI_STREAM_MERGED)
            return Fail(DI_E_INVALID_ARGUMENT, "No such stream mode");
        // The path is read for a file only.
        const char* file = mode == DI_STREAM_FILE ? path : nullptr;
        if (di_status s = RequireText(file, "The stream's file", true); s != DI_OK)
            return s;
        switch (stream) {
        case DI_CHILD_INPUT:
            process.Input(ModeOf(mode), file);
            return DI_OK;
        case DI_CHILD_OUTPUT:
            process.Output(ModeOf(mode), file);
            return DI_OK;
        case DI_CHILD_ERROR:
            process.Error(ModeOf(mode), file);
            return DI_OK;
        default:
            return Fail(DI_E_INVALID_ARGUMENT, "No such standard stream");
        }
    });
}

di_status DI_CALL di_child_set_kill_on_close(di_child child, int on) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        process.KillOnClose(on != 0 ? 1 : 0);
        return DI_OK;
    });
}

di_status DI_CALL di_child_set_no_window(di_child child, int on) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        process.NoWindow(on != 0 ? 1 : 0);
        return DI_OK;
    });
}

di_status DI_CALL di_child_start(di_child child) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        try {
            process.Start();
        } catch (DIChildProcessE& e) {
            // What Start refuses as an argument is one the command line
            // cannot carry, as di_cmdline_quote says it.
            if (e.Reason() != DIChildProcessE::invalid_argument)
                throw;
            return Fail(DI_E_INVALID_COMMAND_LINE,
                        e.Explanation() != nullptr ? e.Explanation() : "",
                        static_cast<std::uint32_t>(e.SystemCode()));
        }
        return DI_OK;
    });
}

di_status DI_CALL di_child_id(di_child child, uint32_t* id) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (di_status s = RequirePointer(id, "id"); s != DI_OK)
            return s;
        if (process.Id() == 0) // no child has id 0
            return Fail(DI_E_NOT_STARTED, "The child process has not been started");
        *id = static_cast<uint32_t>(process.Id());
        return DI_OK;
    });
}

di_status DI_CALL di_child_wait(di_child child, uint32_t timeout) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (!process.Wait(timeout))
            return Fail(DI_E_TIMEOUT, "The child process did not end in time");
        return DI_OK;
    });
}

di_status DI_CALL di_child_exit_code(di_child child, uint32_t* code) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (di_status s = RequirePointer(code, "code"); s != DI_OK)
            return s;
        *code = static_cast<uint32_t>(process.ExitCode());
        return DI_OK;
    });
}

di_status DI_CALL di_child_kill(di_child child) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        process.Kill();
        return DI_OK;
    });
}

di_status DI_CALL di_child_communicate(di_child child, const void* input, size_t input_size,
                                       uint32_t timeout, char** output, size_t* output_size,
                                       char** error, size_t* error_size, int* timed_out) {
    return RunOn<DIChildProcess>(child, Kind::child, [&](DIChildProcess& process) -> di_status {
        if (input_size > 0)
            if (di_status s = RequirePointer(input, "input"); s != DI_OK)
                return s;
        if (di_status s = RequirePointer(timed_out, "timed_out"); s != DI_OK)
            return s;
        if (input_size > std::numeric_limits<unsigned>::max())
            return Fail(DI_E_INVALID_ARGUMENT, "The input is at most 4 GiB - 1 bytes");
        const RWCString in(static_cast<const char*>(input_size > 0 ? input : ""),
                           static_cast<unsigned>(input_size));
        RWCString out;
        RWCString err;
        const int ended = process.Communicate(in, out, err, timeout);
        // Both blocks or neither.
        char* outBlock = nullptr;
        char* errBlock = nullptr;
        if ((output != nullptr && !CopyToBlock(out, &outBlock)) ||
            (error != nullptr && !CopyToBlock(err, &errBlock))) {
            di_free(outBlock);
            return Fail(DI_E_NO_MEMORY, "Out of memory");
        }
        if (output != nullptr)
            *output = outBlock;
        if (output_size != nullptr)
            *output_size = out.length();
        if (error != nullptr)
            *error = errBlock;
        if (error_size != nullptr)
            *error_size = err.length();
        *timed_out = ended ? 0 : 1;
        return DI_OK;
    });
}

} // extern "C"
