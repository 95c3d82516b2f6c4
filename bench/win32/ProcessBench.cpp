// DIChildProcess beside the raw calls it stands for: starting and waiting
// for a trivial child (CreateProcessW and WaitForSingleObject), and
// Communicate of 64 MiB of output (an inheritable anonymous pipe read by a
// ReadFile loop).
#include "Harness.h"

#include "di/DIChildProcess.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

std::string ChildPath() {
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self, n);
    return path.substr(0, path.find_last_of('\\') + 1) + "di_bench_child.exe";
}

// The raw start: the child's own line, nothing inherited, then the wait.
void RawStartAndWait(const std::wstring& application, const std::wstring& line, DWORD flags) {
    std::vector<wchar_t> text(line.begin(), line.end());
    text.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), text.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &info))
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
}

// The raw read of a child's output: an inheritable pipe as its stdout, a
// ReadFile loop of 64 KiB reads to the end, then the wait.
std::size_t RawReadAll(const std::wstring& application, const std::wstring& line) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 64 * 1024))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::vector<wchar_t> text(line.begin(), line.end());
    text.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(application.c_str(), text.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    CloseHandle(write);
    if (!started) {
        CloseHandle(read);
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    }
    std::string output;
    std::vector<char> buffer(64 * 1024);
    DWORD got = 0;
    while (ReadFile(read, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
        output.append(buffer.data(), got);
    CloseHandle(read);
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return output.size();
}

DICommandLine LineOf(const std::vector<std::string>& arguments) {
    DICommandLine line("");
    for (const std::string& argument : arguments)
        line.AppendArgument(argument.c_str());
    return line;
}

} // namespace

void ChildProcesses() {
    const std::string child = ChildPath();
    const std::wstring application = Wide(child);
    const DICommandLine trivial = LineOf({child});
    const std::wstring trivialLine = Wide(trivial.QuotedCommandLine().std());
    // With a console window of its own or none (CREATE_NO_WINDOW, the
    // default for a program without a console): both the same for each pair.
    const auto di = [trivial](int noWindow) {
        return [trivial, noWindow](long n) {
            for (long i = 0; i < n; ++i) {
                DIChildProcess process(trivial);
                process.NoWindow(noWindow);
                process.Start();
                process.Wait(0xFFFFFFFF);
            }
        };
    };
    const auto raw = [application, trivialLine](DWORD flags) {
        return [application, trivialLine, flags](long n) {
            for (long i = 0; i < n; ++i)
                RawStartAndWait(application, trivialLine, flags);
        };
    };
    bench::RunGroup({
        {"process/start_wait/di", di(0)},
        {"process/start_wait/raw", raw(0)},
        {"process/start_wait_no_window/di", di(1)},
        {"process/start_wait_no_window/raw", raw(CREATE_NO_WINDOW)},
    });

    const DICommandLine flood = LineOf({child, "flood", "64"});
    const std::wstring floodLine = Wide(flood.QuotedCommandLine().std());
    bench::RunGroup({
        {"process/communicate_64MiB/di",
         [flood](long n) {
             for (long i = 0; i < n; ++i) {
                 DIChildProcess process(flood);
                 process.Input(DIChildProcess::null_device);
                 process.Output(DIChildProcess::pipe);
                 process.Error(DIChildProcess::null_device);
                 process.Start();
                 RWCString output, error;
                 process.Communicate("", output, error, 0xFFFFFFFF);
                 if (output.length() != 64u << 20)
                     throw std::runtime_error("Communicate read " +
                                              std::to_string(output.length()) + " bytes");
             }
         }},
        {"process/communicate_64MiB/raw",
         [application, floodLine](long n) {
             for (long i = 0; i < n; ++i)
                 if (RawReadAll(application, floodLine) != 64u << 20)
                     throw std::runtime_error("the ReadFile loop read too little");
         }},
    });
}
