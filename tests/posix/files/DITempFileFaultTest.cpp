// Temporary files in a directory that vanishes: made in a directory that is
// gone, or left behind by a directory that another party empties and removes
// while the file is open. On POSIX systems an open file does not keep its
// directory: the removal always succeeds, and the stream goes on writing to
// a file without a name. Nothing throws out of a destructor, nothing is made
// again, and no descriptor stays open. Also a directory named in UTF-8.
#include "di/DIDirectory.h"
#include "posix/support/OpenDescriptors.h"
#include "di/DIFileE.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include "PosixFileTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

#include <dirent.h>
#include <unistd.h>

namespace {

using ditest::OpenDescriptors;

class DITempFileVanishingTest : public ditest::PosixFileTest {
protected:
    // The directory's files deleted and the directory removed, as another
    // program cleaning up would do.
    bool RemoveTheDirectory() {
        for (const std::string& name : Files())
            ::unlink((dir_ + "/" + name).c_str());
        return ::rmdir(dir_.c_str()) == 0;
    }
};

TEST_F(DITempFileVanishingTest, NamesAndFilesInARemovedDirectoryThrowAndMakeNothing) {
    ASSERT_TRUE(RemoveTheDirectory());
    const std::size_t before = OpenDescriptors();
    for (int keep = 0; keep < 2; ++keep) {
        try {
            DITempFileName(dir_.c_str(), keep);
            ADD_FAILURE() << "a name in a removed directory, keep " << keep;
        } catch (const DIFileE& e) {
            EXPECT_EQ(DIFileE::os_failure, e.Reason());
            EXPECT_EQ(267u, e.OSError()); // ERROR_DIRECTORY
        }
    }
    try {
        DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file | DITempFile::overwrite_file);
        ADD_FAILURE() << "a file in a removed directory";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
    }
    EXPECT_FALSE(Exists(dir_));
    EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(DITempFileVanishingTest, TemporaryDirectoryThatIsGone) {
    const ditest::ScopedEnvironment tmpdir("TMPDIR", dir_.c_str());
    ASSERT_TRUE(RemoveTheDirectory());
    // Named all the same, as GetTempPath names it.
    EXPECT_EQ(dir_ + "/", DITempDirectory().data());
    try {
        DITempFile file;
        ADD_FAILURE() << "a file in the removed temporary directory";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        EXPECT_EQ(267u, e.OSError());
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
    const std::size_t before = OpenDescriptors();
    {
        DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, v.actions);
        name = file.Filename();
        file << std::string(1000, 'x');
        file.flush();
        if (v.closeFirst)
            file.close();
        ASSERT_TRUE(RemoveTheDirectory()) << v.what;
        // The stream writes on to the file it holds.
        file << "more";
        file.flush();
        EXPECT_EQ(!v.closeFirst, file.good()) << v.what;
        file.ReadOnly(1);
        EXPECT_EQ(0, file.ReadOnly()) << v.what;
        try {
            file.FileStatus();
            ADD_FAILURE() << v.what << ": the status of a deleted file";
        } catch (const DIFileE& e) {
            EXPECT_EQ(DIFileE::status_unavailable, e.Reason()) << v.what;
        }
    }
    // The destructor made nothing again: not the file, nor the directory.
    EXPECT_FALSE(Exists(name.data())) << v.what;
    EXPECT_FALSE(Exists(dir_)) << v.what;
    EXPECT_EQ(before, OpenDescriptors()) << v.what;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, DITempFileVanishWhileOpenTest,
    testing::Values(Vanish{"kept", 0, false}, Vanish{"deleted", DITempFile::delete_file, false},
                    Vanish{"overwritten and deleted",
                           DITempFile::delete_file | DITempFile::overwrite_file, false},
                    Vanish{"closed, then overwritten and deleted",
                           DITempFile::delete_file | DITempFile::overwrite_file, true}),
    ditest::CaseName());

using DITempFileUtf8Test = ditest::PosixFileTest;

// A directory whose name is UTF-8 beyond ASCII: the names come back whole.
TEST_F(DITempFileUtf8Test, DirectoryNamedInUtf8) {
    const std::string named = dir_ + "/\xC3\x9C"
                                     "berpr\xC3\xBC"
                                     "fung \xE2\x98\x83";
    ASSERT_EQ(0, ::mkdir(named.c_str(), 0700));
    const ditest::ScopedEnvironment tmpdir("TMPDIR", named.c_str());
    EXPECT_EQ(named + "/", DITempDirectory().data());
    const RWCString kept = DITempFileName(named.c_str(), 1);
    EXPECT_TRUE(IsTempName(kept.data(), named)) << kept.data();
    std::string made;
    {
        DITempFile file(named.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file);
        made = file.Filename().data();
        EXPECT_TRUE(IsTempName(made, named)) << made;
        EXPECT_STREQ(made.c_str(), file.FileStatus().m_szFullName);
    }
    EXPECT_FALSE(Exists(made));
    char saved[4096];
    ASSERT_NE(nullptr, ::getcwd(saved, sizeof saved));
    ASSERT_EQ(0, ::chdir(named.c_str()));
    EXPECT_EQ(named, DICurrentDirectory().data());
    EXPECT_EQ(0, ::chdir(saved));
}

} // namespace
