#include "support/ChildProcess.h"
#include "support/Utf8Text.h"

#include "internal/Win32Handles.h"
#include "support/NamedEvents.h"
#include "support/StartProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

namespace ditest {

namespace {

using Handle = di::detail::OwnedHandle;

} // namespace

std::string ProgramBesideMe(const char* name) {
    // Read in UTF-16 and converted: under UTF-8 the ANSI call may stop
    // before a character that does not fit and report success.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(n < path.size() ? n : 0);
    path.erase(path.find_last_of(L"\\/") + 1);
    const int size = WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string dir(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &dir[0], size,
                            nullptr, nullptr);
    return dir + name;
}

namespace {

/// Starts the child with its stdout (and, when errors is not null, its
/// stderr) on pipes, collects them until it ends and returns its exit code.
/// With utf8 the names are UTF-8 and go through CreateProcessW; with
/// wideCommandLine, that line goes to CreateProcessW as it is.
unsigned long Run(const std::string& application, const std::string& commandLine,
                  std::string& output, std::string* errors, bool utf8 = false,
                  const std::wstring* wideCommandLine = nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return 0;
    }
    Handle readEnd(readRaw), writeEnd(writeRaw);
    SetHandleInformation(readRaw, HANDLE_FLAG_INHERIT, 0);
    HANDLE errorReadRaw = nullptr, errorWriteRaw = nullptr;
    if (errors && !CreatePipe(&errorReadRaw, &errorWriteRaw, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return 0;
    }
    Handle errorReadEnd(errorReadRaw), errorWriteEnd(errorWriteRaw);
    if (errors)
        SetHandleInformation(errorReadRaw, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeRaw;
    startup.hStdError = errors ? errorWriteRaw : GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    STARTUPINFOW wideStartup{};
    wideStartup.cb = sizeof wideStartup;
    wideStartup.dwFlags = startup.dwFlags;
    wideStartup.hStdOutput = startup.hStdOutput;
    wideStartup.hStdError = startup.hStdError;
    wideStartup.hStdInput = startup.hStdInput;
    // CreateProcessW may change the line it is given: each try gets a fresh
    // copy (made before the call, so that nothing freed after it touches the
    // error it leaves).
    const std::wstring wideApplication = Wide(application);
    std::vector<char> line;
    std::wstring wideLine;
    const bool started = StartProcess([&] {
        line.assign(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        wideLine = wideCommandLine ? *wideCommandLine : Wide(commandLine);
        return utf8 ? CreateProcessW(wideApplication.c_str(), &wideLine[0], nullptr, nullptr, TRUE,
                                     0, nullptr, nullptr, &wideStartup, &info)
                    : CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                     nullptr, nullptr, &startup, &info);
    });
    if (!started) {
        const unsigned long error = GetLastError();
        ADD_FAILURE() << StartFailure(application, error);
        return 0;
    }
    Handle process(info.hProcess), thread(info.hThread);
    writeEnd.Reset(); // the child holds the only write ends now
    errorWriteEnd.Reset();

    auto drain = [](HANDLE pipe, std::string& into) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
            into.append(buffer, got);
    };
    // Both pipes are read while the child runs; the child is given kGuard to
    // end, then ended, so that its pipes close and the readers finish.
    std::thread outputReader(drain, readRaw, std::ref(output));
    std::thread errorReader;
    if (errors)
        errorReader = std::thread(drain, errorReadRaw, std::ref(*errors));
    const bool ended = WaitForSingleObject(info.hProcess, kGuard) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(info.hProcess, 0xFFFFFFFF);
        WaitForSingleObject(info.hProcess, kGuard);
    }
    outputReader.join();
    if (errorReader.joinable())
        errorReader.join();
    if (!ended) {
        ADD_FAILURE() << application << " did not end within " << kGuard << " ms";
        return 0xFFFFFFFF;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    return exitCode;
}

} // namespace

ChildResult RunChild(const std::string& application, const std::string& commandLine) {
    ChildResult result;
    result.exitCode = Run(application, commandLine, result.output, nullptr);
    return result;
}

ChildOutputs RunChildWithErrors(const std::string& application, const std::string& commandLine) {
    ChildOutputs result;
    result.exitCode = Run(application, commandLine, result.output, &result.errors);
    return result;
}

ChildOutputs RunChildUtf8(const std::string& application, const std::string& commandLine) {
    ChildOutputs result;
    result.exitCode = Run(application, commandLine, result.output, &result.errors, true);
    return result;
}

ChildOutputs RunChildWide(const std::string& application, const std::wstring& commandLine) {
    ChildOutputs result;
    result.exitCode =
        Run(application, std::string(), result.output, &result.errors, true, &commandLine);
    return result;
}

} // namespace ditest
