// DIRegKeyWatch and DIWaitAny beside the raw calls they stand for: the time
// from a write in another process to the watcher's return (a
// RegNotifyChangeKeyValue loop on an event), and a wait for any of 64
// events, the last one set (WaitForMultipleObjects).
#include "Harness.h"

#include "di/DIEvent.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyWatch.h"
#include "di/DIWait.h"

#include <windows.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGuard = 30000;
constexpr DWORD kThreadAgnostic = 0x10000000; // REG_NOTIFY_THREAD_AGNOSTIC

std::string Beside(const char* program) {
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string path(self, n);
    return path.substr(0, path.find_last_of('\\') + 1) + program;
}

std::string Name(const char* tag) {
    return "DIBench." + std::string(tag) + "." + std::to_string(GetCurrentProcessId());
}

HKEY MakeKey(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot make " + path);
    return key;
}

void WatchLatency() {
    const std::string base =
        "Software\\DITest\\bench-watch-" + std::to_string(GetCurrentProcessId());
    const std::string diPath = base + "\\di", rawPath = base + "\\raw";
    const HKEY diKey = MakeKey(diPath), rawKey = MakeKey(rawPath);
    DIEvent diGo(Name("di").c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    DIEvent rawGo(Name("raw").c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    DIEvent quit(Name("quit").c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);

    const std::string writer = Beside("di_bench_reg_writer.exe");
    std::string line = "\"" + writer + "\" \"" + diPath + "\" \"" + rawPath + "\" " + Name("di") +
                       " " + Name("raw") + " " + Name("quit");
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(writer.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        throw std::runtime_error("cannot start the writer: " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);

    {
        DIRegKeyWatch watch(DIRegKey::CurrentUser(), diPath.c_str(), DIRegKeyWatch::values,
                            DIRegKeyWatch::key_only, 0);
        // The raw loop, armed as the watch arms where the system allows.
        const HANDLE changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const DWORD filter = REG_NOTIFY_CHANGE_LAST_SET | kThreadAgnostic;
        if (RegNotifyChangeKeyValue(rawKey, FALSE, filter, changed, TRUE) != ERROR_SUCCESS)
            throw std::runtime_error("cannot arm the raw watch");
        bench::RunGroup({
            {"watch/latency/di",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     diGo.Set();
                     if (watch.Wait(kGuard) != DIRegKeyWatch::changed)
                         throw std::runtime_error("the watch saw no change");
                 }
             }},
            {"watch/latency/raw",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     rawGo.Set();
                     if (WaitForSingleObject(changed, kGuard) != WAIT_OBJECT_0)
                         throw std::runtime_error("the raw watch saw no change");
                     ResetEvent(changed);
                     RegNotifyChangeKeyValue(rawKey, FALSE, filter, changed, TRUE);
                 }
             }},
        });
        CloseHandle(changed);
    }
    quit.Set();
    WaitForSingleObject(info.hProcess, kGuard);
    CloseHandle(info.hProcess);
    RegCloseKey(diKey);
    RegCloseKey(rawKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
}

void WaitAny64() {
    std::deque<DIEvent> events;
    std::vector<DIWaitItem> items;
    std::vector<HANDLE> handles;
    for (int i = 0; i < 64; ++i) {
        events.emplace_back(nullptr, DIEvent::manual_reset,
                            i == 63 ? DIEvent::initially_set : DIEvent::initially_reset, nullptr);
        items.emplace_back(events.back());
        handles.push_back(static_cast<void*>(events.back()));
    }
    bench::RunGroup({
        {"wait/any64/di",
         [&](long n) {
             for (long i = 0; i < n; ++i)
                 bench::Keep(DIWaitAny(items.data(), items.size(), 0).index);
         }},
        {"wait/any64/raw",
         [&](long n) {
             for (long i = 0; i < n; ++i)
                 bench::Keep(WaitForMultipleObjects(64, handles.data(), FALSE, 0));
         }},
    });
}

} // namespace

void Waits() {
    WatchLatency();
    WaitAny64();
}
