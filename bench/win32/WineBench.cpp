// The Windows benchmarks: each class of the library against the raw calls a
// caller would write instead, in one process: the in-process locks against
// the raw critical section and SRWLOCK, registry key copies, reads and
// enumerations against shared_ptr copies, RegQueryValueExA and
// RegEnumKeyExA/RegEnumValueA loops, version resources against the version
// calls, command-line parsing against CommandLineToArgvW and temporary files
// against the file calls. Prints one "name,ns_per_op" line per case.
#include "BenchTexts.h"
#include "Harness.h"

#include "di/DICommandLine.h"
#include "di/DICriticalSection.h"
#include "di/DIE.h"
#include "di/DIFastMutex.h"
#include "di/DIRegKey.h"
#include "di/DITempFile.h"
#include "di/DIVersionInfo.h"
#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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

// What a copy of an object laid out as DIRegKey costs at the least: an
// error state (two words), a reference that carries an error state of its
// own behind a vtable pointer and whose count changes by atomic operations,
// and three words of sizes, all copied inline, and the copy's test for a
// source that holds no key. Against a std::shared_ptr copy it is the floor
// of the key's copy.
struct CountedFloor {
    std::atomic<long> count{1};
};
struct StateFloor {
    int state = 0;
    const char* explanation = "";
};
struct ReferenceFloor : StateFloor {
    ReferenceFloor() = default;
    ReferenceFloor(const ReferenceFloor& other) : StateFloor(other), data(other.data) {
        if (data)
            data->count.fetch_add(1, std::memory_order_relaxed);
    }
    ReferenceFloor& operator=(const ReferenceFloor&) = delete;
    virtual ~ReferenceFloor() {
        if (data && data->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete data;
    }
    CountedFloor* data = nullptr;
};
struct KeyFloor : StateFloor {
    KeyFloor() = default;
    // A copy of an object that holds no key (state 4) holds none either: the
    // test is part of the copy's contract.
    KeyFloor(const KeyFloor& other)
        : StateFloor(other), ref(other.ref), sizes{other.sizes[0], other.sizes[1], other.sizes[2]} {
        if (state == 4)
            HoldNothing();
    }
    KeyFloor& operator=(const KeyFloor&) = delete;
    [[gnu::noinline]] void HoldNothing() {
        ref.~ReferenceFloor();
        new (&ref) ReferenceFloor;
    }
    ReferenceFloor ref;
    unsigned long sizes[3] = {};
};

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
        KeyFloor floorKey;
        floorKey.ref.data = new CountedFloor;
        bench::RunGroup({
            {"regkey/copy/di",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     DIRegKey copy(key);
                     Keep(copy);
                 }
             }},
            {"regkey/copy/floor",
             [&](long n) {
                 for (long i = 0; i < n; ++i) {
                     KeyFloor copy(floorKey);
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

// A key with 1000 subkeys (each with a class text) and 1000 values,
// enumerated whole by DIRegKey::Read(index, ...) and by the raw loops.
void Enumerations() {
    const std::string subkey = "Software\\DIBench\\enum" + std::to_string(GetCurrentProcessId());
    const int kItems = 1000;
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &raw, nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot create HKCU\\%s\n", subkey.c_str());
        return;
    }
    for (int i = 0; i < kItems; ++i) {
        const std::string name = "subkey number " + std::to_string(i);
        const std::string cls = "class text " + std::to_string(i);
        HKEY child = nullptr;
        if (RegCreateKeyExA(raw, name.c_str(), 0, const_cast<char*>(cls.c_str()), 0, KEY_ALL_ACCESS,
                            nullptr, &child, nullptr) == ERROR_SUCCESS)
            RegCloseKey(child);
        const std::string value = "value number " + std::to_string(i);
        const DWORD data = static_cast<DWORD>(i);
        RegSetValueExA(raw, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                       sizeof data);
    }
    {
        DIRegKey key(DIRegKey::CurrentUser(), RWCString(subkey.c_str()), KEY_READ);
        const auto diKeys = [&key] {
            RWCString name, cls;
            FILETIME written;
            int n = 0;
            while (key.Read(static_cast<unsigned long>(n), name, cls, written))
                ++n;
            return n;
        };
        const auto rawKeys = [raw] {
            char name[256], cls[256];
            FILETIME written;
            int n = 0;
            for (;; ++n) {
                DWORD nameSize = sizeof name, classSize = sizeof cls;
                if (RegEnumKeyExA(raw, static_cast<DWORD>(n), name, &nameSize, nullptr, cls,
                                  &classSize, &written) != ERROR_SUCCESS)
                    return n;
            }
        };
        const auto diValues = [&key] {
            RWCString name;
            unsigned char data[256];
            int n = 0;
            for (;; ++n) {
                unsigned long size = sizeof data, type = 0;
                if (!key.Read(static_cast<unsigned long>(n), name, data, size, type,
                              DIRegKey::any_size))
                    return n;
            }
        };
        const auto rawValues = [raw] {
            char name[16384];
            unsigned char data[256];
            int n = 0;
            for (;; ++n) {
                DWORD nameSize = sizeof name, size = sizeof data, type = 0;
                if (RegEnumValueA(raw, static_cast<DWORD>(n), name, &nameSize, nullptr, &type, data,
                                  &size) != ERROR_SUCCESS)
                    return n;
            }
        };
        // Both sides must see every item before anything is timed.
        RWCString firstName, firstClass;
        FILETIME written;
        if (diKeys() != kItems || rawKeys() != kItems || diValues() != kItems ||
            rawValues() != kItems || !key.Read(0, firstName, firstClass, written) ||
            std::strncmp(firstClass.data(), "class text ", 11) != 0) {
            std::fprintf(stderr, "the enumerations do not see %d subkeys and values\n", kItems);
        } else {
            bench::RunGroup({
                {"regenum/subkeys1000/di",
                 [&](long n) {
                     for (long i = 0; i < n; ++i)
                         Keep(diKeys());
                 }},
                {"regenum/subkeys1000/raw",
                 [&](long n) {
                     for (long i = 0; i < n; ++i)
                         Keep(rawKeys());
                 }},
                {"regenum/values1000/di",
                 [&](long n) {
                     for (long i = 0; i < n; ++i)
                         Keep(diValues());
                 }},
                {"regenum/values1000/raw",
                 [&](long n) {
                     for (long i = 0; i < n; ++i)
                         Keep(rawValues());
                 }},
            });
        }
    }
    RegCloseKey(raw);
    RegDeleteTreeA(HKEY_CURRENT_USER, subkey.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\DIBench");
}

// The version resource of kernel32.dll: the file version and one text.
void VersionInfos() {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, sizeof system);
    if (length == 0 || length >= sizeof system)
        return;
    const std::string path = std::string(system) + "\\kernel32.dll";
    const DIVersionInfo probe(path.c_str());
    const RWTValVector<DIVersionInfo::Translation> pairs = probe.Translations();
    if (pairs.length() == 0) {
        std::fprintf(stderr, "%s declares no translation\n", path.c_str());
        return;
    }
    const auto lang = static_cast<DIVersionInfo::language>(pairs[0].language_id);
    const auto page = static_cast<DIVersionInfo::code_page>(pairs[0].code_page_id);
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileDescription",
                  static_cast<unsigned>(pairs[0].language_id),
                  static_cast<unsigned>(pairs[0].code_page_id));
    const RWCString textName("FileDescription");
    RWCString description;
    if (!probe.Read(textName, description, lang, page)) {
        std::fprintf(stderr, "%s has no FileDescription\n", path.c_str());
        return;
    }
    bench::RunGroup({
        {"version/kernel32/di",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 const DIVersionInfo info(path.c_str());
                 Keep(info.FileVersion().major);
                 RWCString text;
                 info.Read(textName, text, lang, page);
                 Keep(text.data());
             }
         }},
        {"version/kernel32/raw",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 DWORD handle = 0;
                 const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
                 std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
                 if (!GetFileVersionInfoA(path.c_str(), handle, size, block.get()))
                     continue;
                 void* fixed = nullptr;
                 void* text = nullptr;
                 UINT fixedLength = 0, textLength = 0;
                 if (VerQueryValueA(block.get(), "\\", &fixed, &fixedLength))
                     Keep(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
                 if (VerQueryValueA(block.get(), query, &text, &textLength))
                     Keep(std::string(static_cast<const char*>(text)).size());
             }
         }},
    });
}

// Five command lines of 70 to 90 bytes, each against MultiByteToWideChar and
// CommandLineToArgvW, and the floor that holding the arguments sets.
void ShortCommandLines() {
    const char* const lines[] = {
        "\"C:\\Program Files\\Widget\\widget.exe\" /open \"C:\\My Documents\\report.txt\" -v",
        "tool.exe --name \"two words\" --path C:\\temp\\out --flag -x 12345 -y 67890 last",
        "app.exe say \\\"hi\\\" back\\\\slash \"quoted text\" a\\\\\\\"b plain words at the end",
        "app alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi",
        "\"a b\" \"c d\" \"e f\" \"g h\" \"i j\" \"k l\" \"m n\" \"o p\" \"q r\" \"s t\" \"u v\" "
        "\"w x\" \"y z\" end",
    };
    std::vector<Case> group;
    int index = 0;
    for (const char* line : lines) {
        ++index;
        const int length = static_cast<int>(std::strlen(line));
        DICommandLine probe(line);
        std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
        MultiByteToWideChar(CP_ACP, 0, line, length + 1, &wide[0], length + 1);
        int count = 0;
        LocalFree(CommandLineToArgvW(wide.c_str(), &count));
        if (length < 70 || length > 90 || probe.Arguments() != static_cast<unsigned>(count)) {
            std::fprintf(stderr, "line %d: %d bytes, %u and %d arguments\n", index, length,
                         probe.Arguments(), count);
            return;
        }
        const std::string name = "cmdline/line" + std::to_string(index);
        group.push_back({name + "/di", [line](long n) {
                             for (long i = 0; i < n; ++i) {
                                 DICommandLine args(line);
                                 Keep(args.Arguments());
                             }
                         }});
        // What the class must do whatever its parse: one RWCString for each
        // argument, made in its place in an RWTValOrderedVector of the right
        // size (emplace, as the parse does: a string made apart and moved in
        // costs one copy more, and an empty one given its bytes by append
        // one call into libstdc++ more).
        std::vector<RWCString> pieces;
        for (unsigned k = 0; k < probe.Arguments(); ++k)
            pieces.push_back(probe[k]);
        group.push_back({name + "/floor", [pieces](long n) {
                             for (long i = 0; i < n; ++i) {
                                 RWTValOrderedVector<RWCString> held(
                                     static_cast<unsigned>(pieces.size()));
                                 for (const RWCString& piece : pieces)
                                     held.emplace(piece.data(), piece.length());
                                 Keep(held.entries());
                             }
                         }});
        group.push_back({name + "/raw", [line, length](long n) {
                             wchar_t buffer[128];
                             for (long i = 0; i < n; ++i) {
                                 MultiByteToWideChar(CP_ACP, 0, line, length + 1, buffer, 128);
                                 int argc = 0;
                                 LPWSTR* argv = CommandLineToArgvW(buffer, &argc);
                                 Keep(argv);
                                 LocalFree(argv);
                             }
                         }});
    }
    bench::RunGroup(group);
}

// A temporary file made, written with 64 KiB, closed and deleted.
void TempFiles() {
    char directory[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory)
        return;
    const RWCString where(directory);
    const std::vector<char> data(64 * 1024, 'x');
    bench::RunGroup({
        {"tempfile/write64k/di",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 DITempFile file(where, DITempFile::normal,
                                 std::ios_base::in | std::ios_base::out | std::ios_base::binary,
                                 DITempFile::sh_read, DITempFile::delete_file);
                 file.write(data.data(), static_cast<std::streamsize>(data.size()));
                 Keep(file.good());
             }
         }},
        {"tempfile/write64k/raw",
         [&](long n) {
             for (long i = 0; i < n; ++i) {
                 char name[MAX_PATH];
                 if (!GetTempFileNameA(directory, "DI", 0, name))
                     continue;
                 const HANDLE file =
                     CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                 if (file != INVALID_HANDLE_VALUE) {
                     DWORD written = 0;
                     WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written,
                               nullptr);
                     Keep(written);
                     CloseHandle(file);
                 }
                 DeleteFileA(name);
             }
         }},
    });
}

} // namespace

void ChildProcesses(); // ProcessBench.cpp
void Waits();          // WaitBench.cpp

// With arguments, only the groups named run (locks, registry, enumerations,
// versions, cmdline, shortcmdline, tempfiles, processes, waits).
int main(int argc, char** argv) {
    const struct {
        const char* name;
        void (*run)();
    } groups[] = {
        {"locks", Locks},
        {"registry", Registry},
        {"enumerations", Enumerations},
        {"versions", VersionInfos},
        {"cmdline", CommandLines},
        {"shortcmdline", ShortCommandLines},
        {"tempfiles", TempFiles},
        {"processes", ChildProcesses},
        {"waits", Waits},
    };
    try {
        for (const auto& group : groups) {
            bool chosen = argc < 2;
            for (int k = 1; k < argc; ++k)
                chosen = chosen || std::strcmp(argv[k], group.name) == 0;
            if (chosen)
                group.run();
        }
    } catch (const DIE& e) {
        std::fprintf(stderr, "di_bench_win32: %s\n", e.Explanation());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "di_bench_win32: %s\n", e.what());
        return 1;
    }
    return 0;
}
