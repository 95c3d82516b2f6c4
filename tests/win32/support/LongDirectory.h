// Test support for paths longer than MAX_PATH: a directory of the test's own
// below the temporary directory whose full path has exactly a given length,
// made of nested folders, made and removed (with whatever is left in it)
// through the wide calls with the \\?\ prefix.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace ditest {

class LongDirectory {
public:
    /// Makes the directory; its path (Path()) has length characters, at
    /// least those of the temporary directory and a name of the test's
    /// own. segment, repeated, names the nested folders (ASCII or not).
    explicit LongDirectory(std::size_t length, const std::wstring& segment = L"d") {
        wchar_t temp[MAX_PATH];
        const DWORD n = GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp, n) + L"DITest-" + std::to_wstring(GetCurrentProcessId()) +
                L"-long-" + std::to_wstring(length);
        if (!CreateDirectoryW(Prefixed(root_).c_str(), nullptr)) {
            ADD_FAILURE() << "cannot make the directory: " << GetLastError();
            return;
        }
        path_ = root_;
        while (path_.size() < length) {
            // Folders of at most 100 characters; the last one fills up.
            std::size_t room = length - path_.size() - 1;
            if (room > 100)
                room = 100;
            if (length - path_.size() - 1 - room == 1)
                room -= 2; // no folder of a single character's room left over
            std::wstring folder;
            while (folder.size() + segment.size() <= room)
                folder += segment;
            folder.append(room - folder.size(), L'x');
            path_ += L"\\" + folder;
            if (!CreateDirectoryW(Prefixed(path_).c_str(), nullptr)) {
                ADD_FAILURE() << "cannot make a folder: " << GetLastError();
                return;
            }
        }
    }
    LongDirectory(const LongDirectory&) = delete;
    LongDirectory& operator=(const LongDirectory&) = delete;
    ~LongDirectory() { Remove(Prefixed(root_)); }

    /// The directory's full path, without a prefix.
    const std::wstring& Path() const { return path_; }

    /// text in the program's ANSI code page (UTF-8 under the UTF-8 manifest).
    static std::string Ansi(const std::wstring& text) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
        std::string narrow(n > 0 ? n : 0, '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0],
                                n, nullptr, nullptr);
        return narrow;
    }

    /// path with the \\?\ prefix.
    static std::wstring Prefixed(const std::wstring& path) { return L"\\\\?\\" + path; }

    /// Copies file into the directory as name; false when that fails.
    bool Copy(const std::wstring& file, const std::wstring& name) const {
        return CopyFileW(file.c_str(), Prefixed(path_ + L"\\" + name).c_str(), TRUE) != 0;
    }

    /// True when path (a full path, without a prefix) names a file or folder.
    static bool Exists(const std::wstring& path) {
        return GetFileAttributesW(Prefixed(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    /// The number of files (not folders) directly in the directory.
    unsigned Files() const {
        unsigned count = 0;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Prefixed(path_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do
            count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

private:
    // Removes the folder dir (prefixed) and everything in it.
    static void Remove(const std::wstring& dir) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = dir + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(dir.c_str());
    }

    std::wstring root_;
    std::wstring path_;
};

} // namespace ditest
