// Temporary files and names in a directory whose name is not ASCII:
// "Überprüfung ☃", below the test's own directory.
#include "support/ChildProcess.h"
#include "support/FileTestDirectory.h"
#include "support/Utf8Text.h"

#include "di/DIDLL.h"
#include "di/DIDirectory.h"
#include "di/DIE.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

class Utf8FilesTest : public ditest::FileTestDirectory {
protected:
    void SetUp() override {
        FileTestDirectory::SetUp();
        if (HasFatalFailure())
            return;
        check_ = dir_ + "\\Überprüfung ☃";
        // made through the "W" call, so the name is the characters meant
        ASSERT_TRUE(CreateDirectoryW(ditest::Wide(check_).c_str(), nullptr)) << GetLastError();
    }
    void TearDown() override {
        const std::wstring wide = ditest::Wide(check_);
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    const std::wstring path = wide + L"\\" + found.cFileName;
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(wide.c_str());
        FileTestDirectory::TearDown();
    }

    /// 1 when the file (a UTF-8 path) exists, asked through the "W" call.
    static bool Exists(const std::string& path) {
        return GetFileAttributesW(ditest::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    /// The directory part of path, up to its last backslash.
    static std::string Folder(const std::string& path) {
        return path.substr(0, path.find_last_of('\\'));
    }

    std::string check_; // the non-ASCII directory, as UTF-8
};

TEST_F(Utf8FilesTest, TempFileNameIsInTheDirectory) {
    const RWCString kept = DITempFileName(check_.c_str(), 1);
    EXPECT_EQ(check_, Folder(kept.data()));
    EXPECT_TRUE(Exists(kept.data())) << kept.data();
    const RWCString gone = DITempFileName(check_.c_str(), 0);
    EXPECT_EQ(check_, Folder(gone.data()));
    EXPECT_FALSE(Exists(gone.data())) << gone.data();
}

TEST_F(Utf8FilesTest, TempFileWritesReadsAndDeletesItself) {
    RWCString name;
    {
        DITempFile file(check_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file);
        ASSERT_TRUE(file.is_open());
        name = file.Filename();
        EXPECT_EQ(check_, Folder(name.data()));
        EXPECT_TRUE(Exists(name.data())) << name.data();
        file << "Grüß 日本";
        file.seekg(0);
        std::string back;
        std::getline(file, back);
        EXPECT_EQ("Grüß 日本", back);
    }
    EXPECT_FALSE(Exists(name.data())) << name.data();
}

TEST_F(Utf8FilesTest, LongNonAsciiDirectory) {
    // 80 CJK characters: the whole path has fewer than MAX_PATH UTF-16
    // units but more than MAX_PATH bytes of UTF-8
    const std::string deep = check_ + "\\" + ditest::Repeat("日", 80);
    ASSERT_GT(deep.size() + 14, static_cast<size_t>(MAX_PATH));
    ASSERT_LT(ditest::Wide(deep).size() + 14, static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(CreateDirectoryW(ditest::Wide(deep).c_str(), nullptr)) << GetLastError();
    std::string named, made;
    try {
        named = DITempFileName(deep.c_str(), 1).data();
        DITempFile file(deep.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file);
        made = file.Filename().data();
    } catch (const DIE& e) {
        ADD_FAILURE() << "threw: " << (e.Explanation() ? e.Explanation() : "") << " " << e.Reason();
    }
    if (!named.empty())
        DeleteFileW(ditest::Wide(named).c_str());
    RemoveDirectoryW(ditest::Wide(deep).c_str());
    EXPECT_EQ(deep, Folder(named));
    EXPECT_EQ(deep, Folder(made));
}

TEST_F(Utf8FilesTest, TempDirectoryNamedByTheEnvironment) {
    // The temporary directory is where TMP points; its name comes back whole
    // and a temporary file made there by default lands in it.
    wchar_t saved[MAX_PATH] = {};
    const DWORD had = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", check_.c_str()));
    const RWCString temp = DITempDirectory();
    RWCString name;
    {
        DITempFile file;
        name = file.Filename();
    }
    SetEnvironmentVariableW(L"TMP", had ? saved : nullptr);
    EXPECT_EQ(check_ + "\\", temp.data());
    EXPECT_EQ(check_, Folder(name.data()));
    EXPECT_TRUE(Exists(name.data())) << name.data();
}

TEST_F(Utf8FilesTest, CurrentDirectoryComesBackWhole) {
    wchar_t saved[MAX_PATH] = {};
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, saved));
    ASSERT_TRUE(SetCurrentDirectoryW(ditest::Wide(check_).c_str()));
    const RWCString current = DICurrentDirectory();
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(check_, current.data());
}

TEST_F(Utf8FilesTest, LibraryLoadsFromTheDirectory) {
    // the fixture DLL, copied under a name that is not ASCII
    const std::string copy = check_ + "\\Modul 日本.dll";
    ASSERT_TRUE(CopyFileW(ditest::Wide(ditest::ProgramBesideMe("di_fixture_module.dll")).c_str(),
                          ditest::Wide(copy).c_str(), TRUE))
        << GetLastError();
    int answer = 0;
    {
        DIDLL dll(copy.c_str());
        if (const DIDLL::Function function = dll.GetFunctionAddress("DIFixtureAnswer"))
            answer = function();
    }
    EXPECT_EQ(42, answer);
}

} // namespace
