// Test helper for DIChildProcess: one program, a mode per first argument.
//   cwd                 writes its working directory
//   env NAME...         writes NAME=value, or NAME unset, for each name
//   block               writes the names of its environment block, in its order
//   handles HEX...      for each handle value (as this process sees it):
//                       "usable" when it names an open file or pipe, else
//                       "closed"; then reads its input to the end
//   exit N              ends with exit code N
//   tee                 copies its input to its output and its error
//   flood MIB           writes MIB MiB to its output and to its error
//   grandchild          starts itself as "sleep", writes the new process's
//                       id, then sleeps as it does
//   sleep               sleeps (at most 60 s) until ended
//   ready               writes "ready" once it runs its own code, then sleeps
//                       as "sleep" does
//   keeper              starts itself as "sleep" through DIChildProcess with
//                       KillOnClose, writes the new process's id, sleeps
#include "di/DIChildProcess.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void WriteAll(HANDLE out, const char* data, DWORD length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(out, data, length, &written, nullptr) || written == 0)
            std::exit(3);
        data += written;
        length -= written;
    }
}

void Print(const std::string& text) {
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()));
}

void DrainInput() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got)
        ;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "cwd") {
        char directory[MAX_PATH * 4];
        if (!GetCurrentDirectoryA(sizeof directory, directory))
            return 3;
        Print(std::string(directory) + "\n");
    } else if (mode == "env") {
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            Print(std::string(argv[i]) + (value ? "=" + std::string(value) : " unset") + "\n");
        }
    } else if (mode == "block") {
        const wchar_t* const block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
            const wchar_t* end = wcschr(entry + 1, L'=');
            const std::wstring name(entry,
                                    end ? static_cast<std::size_t>(end - entry) : wcslen(entry));
            Print(std::string(name.begin(), name.end()) + "\n");
        }
        FreeEnvironmentStringsW(const_cast<wchar_t*>(block));
    } else if (mode == "handles") {
        for (int i = 2; i < argc; ++i) {
            const HANDLE handle = reinterpret_cast<HANDLE>(
                static_cast<UINT_PTR>(std::strtoull(argv[i], nullptr, 16)));
            DWORD flags = 0;
            const DWORD type = GetFileType(handle);
            const bool usable = GetHandleInformation(handle, &flags) &&
                                (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE);
            Print(usable ? "usable\n" : "closed\n");
        }
        DrainInput();
    } else if (mode == "exit" && argc > 2) {
        return static_cast<int>(std::strtoul(argv[2], nullptr, 10));
    } else if (mode == "tee") {
        std::vector<char> buffer(64 * 1024);
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer.data(),
                        static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got) {
            WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), buffer.data(), got);
            WriteAll(GetStdHandle(STD_ERROR_HANDLE), buffer.data(), got);
        }
    } else if (mode == "flood" && argc > 2) {
        const unsigned long mib = std::strtoul(argv[2], nullptr, 10);
        std::vector<char> chunk(64 * 1024);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>('a' + i % 26);
        for (unsigned long k = 0; k < mib * 16; ++k) {
            WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), chunk.data(),
                     static_cast<DWORD>(chunk.size()));
            WriteAll(GetStdHandle(STD_ERROR_HANDLE), chunk.data(),
                     static_cast<DWORD>(chunk.size()));
        }
    } else if (mode == "grandchild") {
        char self[MAX_PATH * 4];
        if (!GetModuleFileNameA(nullptr, self, sizeof self))
            return 3;
        std::string line = std::string("\"") + self + "\" sleep";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info))
            return 4;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        Print(std::to_string(info.dwProcessId) + "\n");
        Sleep(60000);
    } else if (mode == "keeper") {
        char self[MAX_PATH * 4];
        if (!GetModuleFileNameA(nullptr, self, sizeof self))
            return 3;
        DICommandLine line("");
        line.AppendArgument(self);
        line.AppendArgument("sleep");
        DIChildProcess child(line);
        child.KillOnClose(1);
        child.Start();
        Print(std::to_string(child.Id()) + "\n");
        Sleep(60000);
    } else if (mode == "sleep") {
        Sleep(60000);
    } else if (mode == "ready") {
        Print("ready\n");
        Sleep(60000);
    } else {
        return 2;
    }
    return 0;
}
