// Test support for the well-known keys below Software\ZEM, which are fixed
// names shared by every test process of the prefix: the lock that every
// test touching them takes, and a path of keys made for a test and removed
// after it.
#pragma once

#include "support/NamedEvents.h"
#include "support/Utf8Text.h"

#include <windows.h>

#include <string>

namespace ditest {

/// Holds the named mutex "DITest.Registry.ZEM" (waited for at most kGuard).
class ZEMLock {
public:
    ZEMLock() : mutex_(CreateMutexA(nullptr, FALSE, "DITest.Registry.ZEM")) {
        const DWORD waited = WaitForSingleObject(mutex_, kGuard);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ZEMLock(const ZEMLock&) = delete;
    ZEMLock& operator=(const ZEMLock&) = delete;
    ~ZEMLock() {
        if (held_)
            ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    bool Held() const { return held_; }

private:
    HANDLE mutex_;
    bool held_ = false;
};

/// Makes root\path (UTF-8) level by level through the "W" calls and removes,
/// afterwards, the topmost level it made (with everything below it); levels
/// that were there stay.
class MadePath {
public:
    MadePath(HKEY root, const std::string& path) : root_(root) {
        const std::wstring wide = Wide(path);
        for (size_t end = 0; end != std::wstring::npos;) {
            end = wide.find(L'\\', end + 1);
            const std::wstring sofar = wide.substr(0, end);
            HKEY made = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExW(root, sofar.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                &disposition) != ERROR_SUCCESS)
                break;
            RegCloseKey(made);
            if (disposition == REG_CREATED_NEW_KEY && topmost_.empty())
                topmost_ = sofar;
        }
    }
    MadePath(const MadePath&) = delete;
    MadePath& operator=(const MadePath&) = delete;
    ~MadePath() {
        if (!topmost_.empty())
            RegDeleteTreeW(root_, topmost_.c_str());
    }

private:
    HKEY root_;
    std::wstring topmost_;
};

} // namespace ditest
