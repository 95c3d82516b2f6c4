// Test helper: the second process of the registry watch and wait tests. It
// changes one registry key as its steps say, in order, coordinating with
// the test through named events, and reports through its exit code: 0 when
// every step went as expected, 20 + the step's position otherwise.
//
//   di_watch_partner ROOT VIEW KEY STEP...
//     ROOT      hkcu or hklm
//     VIEW      0, 32 or 64: the registry view the key is reached through
//     KEY       the key's path below ROOT
//   Steps:
//     wait:EVENT     wait (at most the guard) for the named event
//     set:EVENT      set the named event
//     write:NAME     write a REG_DWORD value NAME in KEY (made if missing)
//     writes:N       write the value "burst" N times in a row
//     subkey:PATH    make KEY\PATH
//     subwrite:PATH  write the value "v" in KEY\PATH (made if missing)
//     delete         delete KEY with everything below it
//     create         make KEY
//     own:MUTEX      create the named mutex owned; it is abandoned when
//                    this process ends
//     repeat:EVENT   do the next step again and again, with no pause,
//                    until the named event is set (at most the guard)
#include "support/NamedEvents.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HKEY g_root = HKEY_CURRENT_USER;
REGSAM g_view = 0;
std::string g_key;
DWORD g_counter = 0;

bool WriteIn(const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(g_root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | g_view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    ++g_counter;
    const LONG status = RegSetValueExA(key, name, 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&g_counter), sizeof g_counter);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool Make(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(g_root, path.c_str(), 0, nullptr, 0, KEY_READ | g_view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool DeleteKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(g_root, g_key.c_str(), 0, KEY_ALL_ACCESS | g_view, &key) != ERROR_SUCCESS)
        return false;
    const LONG below = RegDeleteTreeA(key, nullptr);
    RegCloseKey(key);
    return below == ERROR_SUCCESS && RegDeleteKeyExA(g_root, g_key.c_str(), g_view, 0) == 0;
}

bool Step(const std::string& step) {
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string what = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (verb == "wait")
        return ditest::WaitNamed(what.c_str()) != 0;
    if (verb == "set") {
        ditest::SetNamed(what.c_str());
        return true;
    }
    if (verb == "write")
        return WriteIn(g_key, what.c_str());
    if (verb == "writes") {
        const long count = std::atol(what.c_str());
        for (long i = 0; i < count; ++i)
            if (!WriteIn(g_key, "burst"))
                return false;
        return true;
    }
    if (verb == "subkey")
        return Make(g_key + "\\" + what);
    if (verb == "subwrite")
        return WriteIn(g_key + "\\" + what, "v");
    if (verb == "delete")
        return DeleteKey();
    if (verb == "create")
        return Make(g_key);
    if (verb == "own")
        return CreateMutexA(nullptr, TRUE, what.c_str()) != nullptr; // kept until the end
    return false;
}

// Runs step until the event named is set; false when it fails or the guard
// passes first.
bool Repeat(const char* event, const std::string& step) {
    const HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, event);
    if (!stop)
        return false;
    const ULONGLONG end = GetTickCount64() + ditest::kGuard;
    bool done = false;
    while (!done && GetTickCount64() < end) {
        if (!Step(step))
            break;
        done = WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
    }
    CloseHandle(stop);
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 10;
    g_root = std::strcmp(argv[1], "hklm") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const int view = std::atoi(argv[2]);
    g_view = view == 32 ? KEY_WOW64_32KEY : view == 64 ? KEY_WOW64_64KEY : 0;
    g_key = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string step = argv[i];
        const bool ok = step.rfind("repeat:", 0) == 0
                            ? i + 1 < argc && Repeat(step.c_str() + 7, argv[++i])
                            : Step(step);
        if (!ok)
            return 20 + (i - 4);
    }
    return 0;
}
