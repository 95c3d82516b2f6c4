// Temporary files in directories whose paths are longer than Windows'
// MAX_PATH (300 and 1,000 characters): POSIX takes them, so the file is
// made there, written, read back and deleted. Its status cannot be read,
// as the status record holds a full name of at most 259 bytes.
#include "di/DIFileE.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include "PosixFileTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

// The length counts the whole directory path, dir_ included, and not just the part added below it.
struct LengthCase {
    const char* what;
    std::size_t length;
};

class DILongPathFilesTest : public ditest::PosixFileTest,
                            public testing::WithParamInterface<LengthCase> {
protected:
    void SetUp() override {
        PosixFileTest::SetUp();
        long_ = dir_;
        // Grows the path to the exact length in parts of at most 200 characters. A full step adds
        // 200 with its '/', and is taken only when more than 201 remain, so at least 2 are left
        // for a '/' and a name. From a dir_ of 30 characters to 300, the steps add 200 and then
        // 70.
        while (long_.size() < GetParam().length) {
            const std::size_t remaining = GetParam().length - long_.size();
            long_ += "/" + std::string(remaining > 201 ? 199 : remaining - 1, 'L');
            ASSERT_EQ(0, ::mkdir(long_.c_str(), 0700)) << errno;
        }
        ASSERT_EQ(GetParam().length, long_.size());
    }

    std::string long_;
};

TEST_P(DILongPathFilesTest, FileIsMadeWrittenAndDeleted) {
    std::string name;
    {
        DITempFile file(long_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file | DITempFile::overwrite_file);
        name = file.Filename().data();
        EXPECT_EQ(0u, name.rfind(long_ + "/DI", 0)) << name;
        file << "long path";
        // A stream that both reads and writes needs a flush or seek between the two. The
        // extraction then stops at the space, hence "long" alone.
        file.flush();
        file.seekg(0);
        std::string word;
        file >> word;
        EXPECT_EQ("long", word);
        EXPECT_EQ(1u, Entries(long_).size());
        // Set while the file is open, so the checks after the block also show that a read-only
        // file is deleted.
        file.ReadOnly(1);
        EXPECT_EQ(1, file.ReadOnly());
        // The name alone is over 300 bytes here, so the status must throw and hand back the full
        // name as its explanation.
        try {
            file.FileStatus();
            ADD_FAILURE() << "a status with a full name of " << name.size() << " bytes";
        } catch (const DIFileE& e) {
            EXPECT_EQ(DIFileE::status_unavailable, e.Reason());
            EXPECT_EQ(name, e.Explanation());
        }
    }
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(0u, Entries(long_).size());
}

TEST_P(DILongPathFilesTest, NameIsMadeAndKept) {
    const RWCString name = DITempFileName(long_.c_str(), 1);
    EXPECT_EQ(0u, std::string(name.data()).rfind(long_ + "/DI", 0)) << name.data();
    // Passing 1 keeps the file, so there is one whose mode can be read.
    EXPECT_EQ(0600, Mode(name.data()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DILongPathFilesTest,
                         testing::Values(LengthCase{"path of 300", 300},
                                         LengthCase{"path of 1000", 1000}),
                         ditest::CaseName());

} // namespace
