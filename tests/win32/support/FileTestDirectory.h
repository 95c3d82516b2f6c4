// Test support for the file tests: a directory of the test's own below the
// temporary directory (unique per process and test), removed with whatever
// is left in it, read-only files and folders included, when the test ends,
// and before it begins: Wine reuses process ids, so a process of an earlier
// run may have left the same directory.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace ditest {

class FileTestDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::string(temp) + "DITest-" + std::to_string(GetCurrentProcessId()) + "-" +
               info->test_suite_name() + "-" + info->name();
        for (char& c : dir_)
            if (c == '/')
                c = '_';
        // A process of an earlier run with the same id may have left it.
        RemoveWithFiles();
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << GetLastError();
    }

    void TearDown() override { RemoveWithFiles(); }

    /// Removes the directory with everything in it: read-only files, and
    /// folders a test made (a folder named as a program, say) with theirs.
    void RemoveWithFiles() const { RemoveTree(dir_); }

    static void RemoveTree(const std::string& dir) {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                const std::string path = dir + "\\" + name;
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // A link to a folder goes as a link, never into its target.
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    RemoveTree(path);
                else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryA(path.c_str());
                else
                    DeleteFileA(path.c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(dir.c_str());
    }

    /// The names of the files in the directory.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((dir_ + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }

    static bool Exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    /// Makes (or empties) the file path and writes text to it; fails the
    /// test when it cannot be written whole.
    static void Write(const std::string& path, const std::string& text) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path << ": " << GetLastError();
        DWORD written = 0;
        const BOOL ok =
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_TRUE(ok && written == text.size()) << path;
    }

    /// The whole contents of a file; fails the test when it cannot be read.
    static std::string Contents(const std::string& path) {
        std::string data;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot read " << path << ": " << GetLastError();
            return data;
        }
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            data.append(buffer, got);
        CloseHandle(file);
        return data;
    }

    std::string dir_;
};

} // namespace ditest
