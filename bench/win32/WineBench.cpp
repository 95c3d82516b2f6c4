// The Windows benchmarks: the in-process locks against the raw critical
// section and SRWLOCK, registry key copies and reads against shared_ptr
// copies and RegQueryValueExA, and command-line parsing against
// CommandLineToArgvW. Prints one "name,ns_per_op" line per case.
#include "BenchTexts.h"
#include "Harness.h"

#include "di/DICommandLine.h"
#include "di/DICriticalSection.h"
#include "di/DIE.h"
#include "di/DIFastMutex.h"
#include "di/DIRegKey.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Case;
using bench::Keep;

void Locks() {
    DIFastMutex fast;
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    SRWLOCK srw = SRWLOCK_INIT;
    bench::RunGroup({
        {"lock/fast_mutex/di",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 fast.Lock(INFINITE);
                 fast.Unlock();
             }
         }},
        {"lock/holder/di",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 DICriticalSection hold(fast);
                 Keep(hold.IsLocked());
             }
         }},
        {"lock/critical_section/raw",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 EnterCriticalSection(&section);
                 LeaveCriticalSection(&section);
             }
         }},
        {"lock/srwlock/raw",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 AcquireSRWLockExclusive(&srw);
                 ReleaseSRWLockExclusive(&srw);
             }
         }},
    });
    DeleteCriticalSection(&section);
}

void Registry() {
    // A key of this process's own, with the two values read below.
    const std::string subkey = "Software\\DIBench\\" + std::to_string(GetCurrentProcessId());
    {
        DIRegKey key(DIRegKey::CurrentUser(), RWCString(subkey.c_str()), KEY_ALL_ACCESS, "",
                     nullptr);
        key.Write("count", 42ul);
        key.Write("name", RWCString("C:\\Program Files\\Widget\\widget.exe"), 0);
        HKEY raw = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
            std::fprintf(stderr, "cannot open HKCU\\%s\n", subkey.c_str());
            return;
        }
        unsigned long check = 0;
        if (!key.Read("count", check) || check != 42) {
            std::fprintf(stderr, "DIRegKey::Read of a DWORD failed\n");
            RegCloseKey(raw);
            return;
        }
        const RWCString dwordName("count");
        const RWCString textName("name");
        auto shared = std::make_shared<int>(1);
        bench::RunGroup({
            {"regkey/copy/di",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     DIRegKey copy(key);
                     Keep(copy);
                 }
             }},
            {"regkey/copy/shared_ptr",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     std::shared_ptr<int> copy(shared);
                     Keep(copy);
                 }
             }},
            {"regkey/read_dword/di",
             [&](long n) {
                 unsigned long value = 0;
                 for (long i = 0; i < n; ++i) {
                     key.Read(dwordName, value);
                     Keep(value);
                 }
             }},
            {"regkey/read_dword/raw",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     DWORD value = 0, type = 0, size = sizeof value;
                     RegQueryValueExA(raw, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                      &size);
                     Keep(value);
                 }
             }},
            {"regkey/read_text/di",
             [&](long n) {
                 RWCString value;
                 for (long i = 0; i < n; ++i) {
                     key.Read(textName, value, DIRegKey::no_expand);
                     Keep(value.data());
                 }
             }},
            {"regkey/read_text/raw",
             [&](long n) {
                 char value[MAX_PATH];
                 for (long i = 0; i < n; ++i) {
                     DWORD type = 0, size = sizeof value;
                     RegQueryValueExA(raw, "name", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                      &size);
                     Keep(value[0]);
                 }
             }},
        });
        RegCloseKey(raw);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, subkey.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\DIBench"); // fails while another run's key is there
}

void CommandLines() {
    const std::string line = bench::HundredArgumentLine();
    std::wstring wide(line.size(), L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), &wide[0],
                        static_cast<int>(wide.size()));
    int count = 0;
    LocalFree(CommandLineToArgvW(wide.c_str(), &count));
    if (DICommandLine(line.c_str()).Arguments() != 100 || count != 100) {
        std::fprintf(stderr, "the command line does not split into 100 arguments\n");
        return;
    }
    bench::RunGroup({
        {"cmdline/parse100/di",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 DICommandLine args(line.c_str());
                 Keep(args.Arguments());
             }
         }},
        {"cmdline/parse100/CommandLineToArgvW",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 int argc = 0;
                 LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
                 Keep(argv);
                 LocalFree(argv);
             }
         }},
    });
}

} // namespace

int main() {
    try {
        Locks();
        Registry();
        CommandLines();
    } catch (const DIE& e) {
        std::fprintf(stderr, "di_bench_win32: %s\n", e.Explanation());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "di_bench_win32: %s\n", e.what());
        return 1;
    }
    return 0;
}
