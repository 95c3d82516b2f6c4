#include "di/DIChildProcess.h"

#include "internal/AnsiText.h"
#include "internal/CodePageRule.h"
#include "internal/CommandLineSyntax.h"
#include "internal/HandleDuplicate.h"
#include "internal/ScopeExit.h"
#include "win32/process/ChildProcessState.h"
#include "win32/process/ProgramSearch.h"
#include "internal/SystemText.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using di::detail::OwnedHandle;

namespace di::detail {

void ThrowChild(DIChildProcessE::reason r, unsigned long code, const std::string& text) {
    throw DIChildProcessE(r, code, __FILE__, __LINE__, text.c_str());
}

} // namespace di::detail

namespace {

using di::detail::ThrowChild;

// The most UTF-16 units of a command line CreateProcessW takes, its NUL
// not counted.
constexpr std::size_t kCommandLineLimit = 32766;

std::wstring Wide(const char* text, const char* what) {
    std::wstring wide;
    if (!di::detail::WideFromAnsi(text ? text : "", wide))
        ThrowChild(DIChildProcessE::invalid_argument, 0,
                   std::string(what) + " holds bytes that are no text of the code page");
    return wide;
}

std::string Shown(const std::wstring& text) {
    RWCString ansi;
    if (di::detail::AnsiFromWide(text.c_str(), text.size(), ansi))
        return ansi.std();
    return "(a name the code page cannot show)";
}

// The reason of a CreateProcessW failure.
DIChildProcessE::reason StartReason(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return DIChildProcessE::program_not_found;
    case ERROR_ACCESS_DENIED:
        return DIChildProcessE::access_denied;
    case ERROR_DIRECTORY:
        return DIChildProcessE::bad_directory;
    case ERROR_FILENAME_EXCED_RANGE:
        return DIChildProcessE::command_line_too_long;
    default:
        return DIChildProcessE::start_failed;
    }
}

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const noexcept {
        DeleteProcThreadAttributeList(list);
        ::operator delete(list);
    }
};
using AttributeList = std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter>;

// A list of one attribute: the handles the child inherits.
AttributeList HandleList(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0)
        ThrowChild(DIChildProcessE::start_failed, GetLastError(),
                   "The system cannot limit the handles a child inherits");
    void* memory = ::operator new(size, std::nothrow);
    if (!memory)
        ThrowChild(DIChildProcessE::start_failed, ERROR_NOT_ENOUGH_MEMORY, "Out of memory");
    auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory);
    if (!InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
        const unsigned long code = GetLastError();
        ::operator delete(memory);
        ThrowChild(DIChildProcessE::start_failed, code,
                   "The system cannot limit the handles a child inherits");
    }
    AttributeList list(raw);
    if (!UpdateProcThreadAttribute(raw, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr))
        ThrowChild(DIChildProcessE::start_failed, GetLastError(),
                   "The system cannot limit the handles a child inherits");
    return list;
}

// The handle a standard stream of the child gets, owned here until the
// child has started. index: 0 input, 1 output, 2 error.
struct ChildStream {
    OwnedHandle owned;
    HANDLE handle = nullptr;
};

void OpenStream(DIChildProcess::State& state, int index, ChildStream& stream,
                const ChildStream& output) {
    static const DWORD kStd[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    static const char* const kNames[] = {"input", "output", "error"};
    const DIChildProcess::State::Stream& setting = state.streams[index];
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    switch (setting.mode) {
    case DIChildProcess::inherit: {
        const HANDLE own = GetStdHandle(kStd[index]);
        if (own == nullptr || own == INVALID_HANDLE_VALUE)
            return; // nothing to give
        stream.owned = di::detail::DuplicateInProcess(own, 0, true, DUPLICATE_SAME_ACCESS);
        if (!stream.owned)
            ThrowChild(DIChildProcessE::io_failed, GetLastError(),
                       std::string("The standard ") + kNames[index] + " cannot be passed on");
        break;
    }
    case DIChildProcess::null_device:
        stream.owned.Reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, 0, nullptr));
        if (!stream.owned)
            ThrowChild(DIChildProcessE::io_failed, GetLastError(),
                       "The null device cannot be opened");
        break;
    case DIChildProcess::file:
        if (index == 0)
            stream.owned.Reset(CreateFileW(setting.path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        else
            stream.owned.Reset(CreateFileW(setting.path.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!stream.owned)
            ThrowChild(DIChildProcessE::io_failed, GetLastError(),
                       std::string("The file of the standard ") + kNames[index] +
                           " cannot be opened: " + Shown(setting.path));
        break;
    case DIChildProcess::pipe: {
        di::detail::ChildPipe& pipe = index == 0 ? state.input : state.outputs[index - 1];
        if (const unsigned long code = pipe.Create(index == 0, stream.owned))
            ThrowChild(DIChildProcessE::io_failed, code,
                       std::string("The pipe of the standard ") + kNames[index] +
                           " cannot be made");
        if (index > 0)
            state.outputEnded[index - 1] = false;
        break;
    }
    case DIChildProcess::merged:
        stream.handle = output.handle;
        return;
    }
    stream.handle = stream.owned.Get();
}

void CloseStreams(DIChildProcess::State& state) noexcept {
    state.input.Close();
    state.outputs[0].Close();
    state.outputs[1].Close();
}

} // namespace

DIChildProcess::DIChildProcess(const DICommandLine& commandLine) : state_(new State) {
    state_->line = commandLine;
}

DIChildProcess::DIChildProcess(const char* program, const DICommandLine& arguments)
    : state_(new State) {
    state_->line.AppendArgument(RWCString(program ? program : ""));
    for (unsigned i = 0; i < arguments.Arguments(); ++i)
        state_->line.AppendArgument(arguments[i]);
}

DIChildProcess::~DIChildProcess() {
    // Closing the job ends the tree when KillOnClose asked for it.
    delete state_;
}

namespace {

void RefuseAfterStart(const DIChildProcess::State& state) {
    if (state.process)
        ThrowChild(DIChildProcessE::already_started, 0,
                   "The child process has already been started");
}

std::wstring EnvironmentName(const char* name) {
    const std::wstring wide = Wide(name, "An environment name");
    if (wide.empty() || wide.find(L'=') != std::wstring::npos)
        ThrowChild(DIChildProcessE::invalid_argument, 0,
                   "An environment name must not be empty or hold '='");
    return wide;
}

} // namespace

void DIChildProcess::Directory(const char* directory) {
    RefuseAfterStart(*state_);
    state_->directory = Wide(directory, "The working directory");
}

void DIChildProcess::Environment(const char* name, const char* value) {
    RefuseAfterStart(*state_);
    const std::wstring wideName = EnvironmentName(name);
    const std::wstring wideValue = Wide(value, "An environment value");
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Set(wideName, wideValue);
}

void DIChildProcess::RemoveEnvironment(const char* name) {
    RefuseAfterStart(*state_);
    const std::wstring wideName = EnvironmentName(name);
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Remove(wideName);
}

void DIChildProcess::ClearEnvironment() {
    RefuseAfterStart(*state_);
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Clear();
}

namespace {

void SetStream(DIChildProcess::State& state, int index, DIChildProcess::stream_mode mode,
               const char* path) {
    RefuseAfterStart(state);
    if (mode < DIChildProcess::inherit || mode > DIChildProcess::merged ||
        (mode == DIChildProcess::merged && index != 2))
        ThrowChild(DIChildProcessE::invalid_argument, 0,
                   "Only the standard error can be merged into the output");
    std::wstring widePath;
    if (mode == DIChildProcess::file) {
        widePath = Wide(path, "A stream's file name");
        if (widePath.empty())
            ThrowChild(DIChildProcessE::invalid_argument, 0, "A stream's file needs a name");
    }
    state.streams[index].mode = mode;
    state.streams[index].path = widePath;
}

} // namespace

void DIChildProcess::Input(stream_mode mode, const char* path) {
    SetStream(*state_, 0, mode, path);
}

void DIChildProcess::Output(stream_mode mode, const char* path) {
    SetStream(*state_, 1, mode, path);
}

void DIChildProcess::Error(stream_mode mode, const char* path) {
    SetStream(*state_, 2, mode, path);
}

void DIChildProcess::KillOnClose(int on) {
    RefuseAfterStart(*state_);
    state_->killOnClose = on != 0;
}

void DIChildProcess::NoWindow(int on) {
    RefuseAfterStart(*state_);
    state_->noWindow = on != 0 ? 1 : 0;
}

void DIChildProcess::Start() {
    State& state = *state_;
    RefuseAfterStart(state);
    const di::detail::CodePageRule& rule = di::detail::ActiveCodePageRule();
    if (state.line.Arguments() == 0 || state.line[0].isNull())
        ThrowChild(DIChildProcessE::program_not_found, ERROR_FILE_NOT_FOUND, "No program named");

    // The program, searched for on the child's PATH.
    std::wstring path;
    if (state.environment) {
        state.environment->Find(L"PATH", path);
    } else {
        di::detail::ChildEnvironment parent;
        parent.Find(L"PATH", path);
    }
    const std::wstring program = Wide(state.line[0].data(), "The program name");
    std::wstring resolved;
    unsigned long code = 0;
    if (!di::detail::FindProgram(program, path, resolved, code))
        ThrowChild(code == ERROR_ACCESS_DENIED ? DIChildProcessE::access_denied
                                               : DIChildProcessE::program_not_found,
                   code, "Program not found: " + state.line[0].std());

    // The command line, by the library's quoting.
    RWTValOrderedVector<RWCString> arguments;
    for (unsigned i = 0; i < state.line.Arguments(); ++i)
        arguments.insert(state.line[i]);
    const bool batch = di::detail::NamesBatchFile(arguments(0), rule);
    std::wstring application = resolved;
    std::wstring commandLine;
    try {
        if (batch) {
            // cmd.exe reads the batch file's full path: the child's working
            // directory may be another.
            RWCString full;
            if (!di::detail::AnsiFromWide(resolved.c_str(), resolved.size(), full))
                ThrowChild(DIChildProcessE::invalid_argument, 0,
                           "The batch file's path cannot be written in the code page");
            arguments(0) = full;
            std::wstring cmd;
            if (!di::detail::SystemDirectoryWide(cmd))
                ThrowChild(DIChildProcessE::start_failed, GetLastError(),
                           "The system directory cannot be read");
            application = cmd + L"\\cmd.exe";
            const RWCString line = di::detail::QuoteCommandLine(arguments, rule);
            commandLine = L"\"" + application + L"\" /d /s /c \"" +
                          Wide(line.data(), "The command line") + L"\"";
        } else {
            commandLine =
                Wide(di::detail::QuoteCommandLine(arguments, rule).data(), "The command line");
        }
    } catch (const DICommandLineE& e) {
        const char* text = e.Explanation() ? e.Explanation() : "";
        ThrowChild(batch && std::strstr(text, "8191") ? DIChildProcessE::command_line_too_long
                                                      : DIChildProcessE::invalid_argument,
                   0, text);
    }
    if (commandLine.size() > kCommandLineLimit)
        ThrowChild(DIChildProcessE::command_line_too_long, 0,
                   "A command line cannot be longer than 32,767 UTF-16 units");

    // The working directory must be one.
    const wchar_t* directory = nullptr;
    if (!state.directory.empty()) {
        const DWORD attributes = GetFileAttributesW(state.directory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            ThrowChild(DIChildProcessE::bad_directory,
                       attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY,
                       "Bad working directory: " + Shown(state.directory));
        directory = state.directory.c_str();
    }
    std::wstring environment;
    if (state.environment)
        environment = state.environment->Block();

    // The standard streams; the parent's pipe ends go again on any failure.
    auto closeStreams = di::detail::OnScopeExit([&state] { CloseStreams(state); });
    ChildStream streams[3];
    for (int index = 0; index < 3; ++index)
        OpenStream(state, index, streams[index], streams[1]);
    std::vector<HANDLE> inherited;
    for (const ChildStream& stream : streams)
        if (stream.owned &&
            std::find(inherited.begin(), inherited.end(), stream.handle) == inherited.end())
            inherited.push_back(stream.handle);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams[0].handle;
    startup.StartupInfo.hStdOutput = streams[1].handle;
    startup.StartupInfo.hStdError = streams[2].handle;
    AttributeList list;
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    if (!inherited.empty()) {
        list = HandleList(inherited);
        startup.lpAttributeList = list.get();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    const bool noWindow = state.noWindow < 0 ? GetConsoleWindow() == nullptr : state.noWindow != 0;
    if (noWindow)
        flags |= CREATE_NO_WINDOW;

    // The job first: the child joins it before it runs an instruction.
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        ThrowChild(DIChildProcessE::start_failed, GetLastError(), "No job object for the child");
    if (state.killOnClose) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits))
            ThrowChild(DIChildProcessE::start_failed, GetLastError(),
                       "The child's job cannot end it on close");
    }

    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    PROCESS_INFORMATION info{};
    const auto create = [&] {
        return CreateProcessW(application.c_str(), line.data(), nullptr, nullptr,
                              inherited.empty() ? FALSE : TRUE, flags,
                              environment.empty() ? nullptr : &environment[0], directory,
                              &startup.StartupInfo, &info) != 0;
    };
    // Wine under load may fail with ERROR_INTERNAL_ERROR when it could not
    // set the process up in time; nothing ran, and the same call starts it.
    if (!create() && (GetLastError() != ERROR_INTERNAL_ERROR || !create())) {
        code = GetLastError();
        const DIChildProcessE::reason reason = StartReason(code);
        ThrowChild(reason, code,
                   std::string(reason == DIChildProcessE::program_not_found
                                   ? "Program not found: "
                                   : "The child process could not be started: ") +
                       state.line[0].std());
    }
    OwnedHandle process(info.hProcess);
    const OwnedHandle thread(info.hThread);
    if (!AssignProcessToJobObject(job.Get(), process.Get())) {
        code = GetLastError();
        TerminateProcess(process.Get(), 1);
        ThrowChild(DIChildProcessE::start_failed, code, "The child cannot join its job");
    }
    if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
        code = GetLastError();
        TerminateJobObject(job.Get(), 1);
        ThrowChild(DIChildProcessE::start_failed, code, "The child cannot be resumed");
    }
    closeStreams.Release();
    state.job = std::move(job);
    state.process = std::move(process);
    state.id = info.dwProcessId;
}

unsigned long DIChildProcess::Id() const {
    return state_->id;
}

HANDLE DIChildProcess::Handle() const {
    return state_->process.Get();
}

namespace {

void RefuseBeforeStart(const DIChildProcess::State& state) {
    if (!state.process)
        ThrowChild(DIChildProcessE::not_started, 0, "The child process has not been started");
}

} // namespace

int DIChildProcess::Wait(unsigned long timeout) {
    RefuseBeforeStart(*state_);
    return WaitForSingleObject(state_->process.Get(), timeout) == WAIT_OBJECT_0 ? 1 : 0;
}

unsigned long DIChildProcess::ExitCode() const {
    RefuseBeforeStart(*state_);
    if (WaitForSingleObject(state_->process.Get(), 0) != WAIT_OBJECT_0)
        ThrowChild(DIChildProcessE::still_running, 0, "The child process has not ended");
    DWORD code = 0;
    if (!GetExitCodeProcess(state_->process.Get(), &code))
        ThrowChild(DIChildProcessE::still_running, GetLastError(),
                   "The child's exit code cannot be read");
    return code;
}

void DIChildProcess::Kill() {
    RefuseBeforeStart(*state_);
    if (!TerminateJobObject(state_->job.Get(), 1))
        ThrowChild(DIChildProcessE::kill_failed, GetLastError(),
                   "The child process could not be ended");
}
