// Temporary files and the directory queries with directories whose paths
// are longer than MAX_PATH (300 and 1,000 characters). The system makes
// temporary file names only in a directory of at most 246 characters, so a
// longer one is refused with a text that says so, and nothing is left in it.
#include "support/LongDirectory.h"
#include "common/CaseName.h"

#include "di/DIDirectory.h"
#include "di/DIFileE.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const char kTooLong[] =
    "Path too long for a temporary file name: the system takes a directory of at most 246 "
    "characters";

struct LengthCase {
    const char* what;
    std::size_t length;
    bool prefixed;
};

class DILongPathFilesTest : public testing::TestWithParam<LengthCase> {
protected:
    void SetUp() override {
        dir_.reset(new ditest::LongDirectory(GetParam().length));
        ASSERT_EQ(GetParam().length, dir_->Path().size());
        directory_ =
            (GetParam().prefixed ? "\\\\?\\" : "") + ditest::LongDirectory::Ansi(dir_->Path());
    }
    void TearDown() override { dir_.reset(); }

    std::unique_ptr<ditest::LongDirectory> dir_;
    std::string directory_;
};

TEST_P(DILongPathFilesTest, TemporaryFileIsRefusedAsTooLong) {
    struct Way {
        const char* what;
        std::function<void()> make;
    } const ways[] = {
        {"name, kept", [this] { DITempFileName(directory_.c_str(), 1); }},
        {"name", [this] { DITempFileName(directory_.c_str(), 0); }},
        {"file", [this] { DITempFile file(directory_.c_str()); }},
    };
    for (const Way& way : ways) {
        try {
            way.make();
            ADD_FAILURE() << way.what << ": no exception";
        } catch (const DIFileE& e) {
            EXPECT_EQ(DIFileE::os_failure, e.Reason()) << way.what;
            EXPECT_EQ(unsigned(ERROR_FILENAME_EXCED_RANGE), e.OSError()) << way.what;
            EXPECT_STREQ(kTooLong, e.Explanation()) << way.what;
        }
    }
    EXPECT_EQ(0u, dir_->Files());
}

INSTANTIATE_TEST_SUITE_P(Lengths, DILongPathFilesTest,
                         testing::Values(LengthCase{"plain 300", 300, false},
                                         LengthCase{"prefixed 300", 300, true},
                                         LengthCase{"plain 1000", 1000, false},
                                         LengthCase{"prefixed 1000", 1000, true}),
                         ditest::CaseName());

// The current directory of 300 characters, read whole: the ANSI call gives
// up past MAX_PATH. (Wine takes a current directory of 1,000 characters too,
// but then faults as the program ends.)
TEST(DILongPathCurrentDirectoryTest, IsReadWhole) {
    const ditest::LongDirectory dir(300);
    for (const bool prefixed : {false, true}) {
        wchar_t saved[MAX_PATH];
        ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, saved));
        const std::wstring set =
            prefixed ? ditest::LongDirectory::Prefixed(dir.Path()) : dir.Path();
        ASSERT_TRUE(SetCurrentDirectoryW(set.c_str())) << GetLastError();
        const std::string current = DICurrentDirectory().data();
        SetCurrentDirectoryW(saved);
        // The system may keep the prefix it was given.
        const std::string plain = ditest::LongDirectory::Ansi(dir.Path());
        EXPECT_TRUE(current == plain || current == "\\\\?\\" + plain)
            << (prefixed ? "prefixed: " : "plain: ") << current;
    }
}

// The longest directory the system takes, given with the prefix (246
// characters with it): the temporary file is made there, written, read back
// and deleted.
TEST(DILongPathPrefixedTempFileTest, FileIsMadeWrittenAndDeleted) {
    const ditest::LongDirectory dir(242);
    const std::string directory = "\\\\?\\" + ditest::LongDirectory::Ansi(dir.Path());
    ASSERT_EQ(246u, directory.size());
    std::string name;
    {
        DITempFile file(directory.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, DITempFile::delete_file | DITempFile::overwrite_file);
        name = file.Filename().data();
        EXPECT_EQ(0u, name.rfind(directory + "\\DI", 0)) << name;
        file << "long path";
        file.flush();
        file.seekg(0);
        std::string word;
        file >> word;
        EXPECT_EQ("long", word);
        EXPECT_EQ(1u, dir.Files());
    }
    EXPECT_EQ(0u, dir.Files()) << name;
}

} // namespace
