// Temporary files in a directory that vanishes: made in a directory that is
// gone, or left behind by a directory that another party empties and removes
// while the file is open. Nothing throws out of a destructor, nothing hangs,
// no file or directory is made again, and no handle stays open.
#include "di/DIDirectory.h"
#include "di/DIFileE.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include "support/FileTestDirectory.h"
#include "support/PartnerProcess.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

class DITempFileVanishingTest : public ditest::FileTestDirectory {
protected:
    // The directory's files deleted and the directory removed, as another
    // program cleaning up would do.
    bool RemoveTheDirectory() {
        for (const std::string& name : Files()) {
            const std::string path = dir_ + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
        return RemoveDirectoryA(dir_.c_str()) != 0;
    }
};

TEST_F(DITempFileVanishingTest, NamesAndFilesInARemovedDirectoryThrowAndMakeNothing) {
    ASSERT_TRUE(RemoveTheDirectory());
    const HANDLE before = ditest::NextHandleValue();
    for (int keep = 0; keep < 2; ++keep) {
        try {
            DITempFileName(dir_.c_str(), keep);
            ADD_FAILURE() << "a name in a removed directory, keep " << keep;
        } catch (const DIFileE& e) {
            EXPECT_EQ(DIFileE::os_failure, e.Reason());
            EXPECT_NE(0u, e.OSError());
        }
    }
    try {
        DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file | DITempFile::overwrite_file);
        ADD_FAILURE() << "a file in a removed directory";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
    }
    EXPECT_FALSE(Exists(dir_));
    EXPECT_EQ(before, ditest::NextHandleValue());
}

TEST_F(DITempFileVanishingTest, TemporaryDirectoryThatIsGone) {
    char oldTmp[MAX_PATH] = "", oldTemp[MAX_PATH] = "";
    const DWORD hadTmp = GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
    const DWORD hadTemp = GetEnvironmentVariableA("TEMP", oldTemp, MAX_PATH);
    SetEnvironmentVariableA("TMP", dir_.c_str());
    SetEnvironmentVariableA("TEMP", dir_.c_str());
    ASSERT_TRUE(RemoveTheDirectory());
    const RWCString temp = DITempDirectory();
    bool threw = false;
    try {
        DITempFile file; // in the temporary directory
    } catch (const DIFileE& e) {
        threw = true;
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
    }
    SetEnvironmentVariableA("TMP", hadTmp ? oldTmp : nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp ? oldTemp : nullptr);
    // The system may fall back to a directory that exists; it must not
    // make the one that is gone.
    if (temp == RWCString((dir_ + "\\").c_str())) {
        EXPECT_TRUE(threw);
    }
    EXPECT_FALSE(Exists(dir_));
}

struct Vanish {
    const char* what;
    int actions;
    bool closeFirst; // the stream closed before the directory goes
};

class DITempFileVanishWhileOpenTest : public DITempFileVanishingTest,
                                      public testing::WithParamInterface<Vanish> {};

TEST_P(DITempFileVanishWhileOpenTest, DestructionLeavesNothingBehind) {
    const Vanish& v = GetParam();
    RWCString name;
    bool removed = false;
    const HANDLE before = ditest::NextHandleValue();
    {
        DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                        DITempFile::sh_read | DITempFile::sh_write | DITempFile::sh_delete,
                        v.actions);
        name = file.Filename();
        file << std::string(1000, 'x');
        file.flush();
        if (v.closeFirst)
            file.close();
        // With the stream open the deletion waits for it (the file stays
        // until the stream lets go, so the directory cannot go yet).
        removed = RemoveTheDirectory();
        file << "more";
        file.flush();
        file.Hidden(1);
        file.ReadOnly(1);
        if (removed) {
            EXPECT_EQ(0, file.Hidden()) << v.what;
            try {
                file.FileStatus();
                ADD_FAILURE() << v.what << ": the status of a deleted file";
            } catch (const DIFileE& e) {
                EXPECT_EQ(DIFileE::status_unavailable, e.Reason()) << v.what;
            }
        }
    }
    // The destructor made nothing again: not the file, nor the directory,
    // which is empty now when it could not go before.
    EXPECT_FALSE(Exists(name.data())) << v.what;
    if (!removed) {
        EXPECT_TRUE(RemoveDirectoryA(dir_.c_str())) << v.what << ": " << GetLastError();
    }
    EXPECT_FALSE(Exists(dir_)) << v.what;
    EXPECT_EQ(before, ditest::NextHandleValue()) << v.what;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, DITempFileVanishWhileOpenTest,
    testing::Values(Vanish{"kept", 0, false}, Vanish{"deleted", DITempFile::delete_file, false},
                    Vanish{"overwritten and deleted",
                           DITempFile::delete_file | DITempFile::overwrite_file, false},
                    Vanish{"closed, then overwritten and deleted",
                           DITempFile::delete_file | DITempFile::overwrite_file, true}),
    ditest::CaseName());

} // namespace
