// Version resources and DLL loading of a module under a path longer than
// MAX_PATH: a copy of the fixture module in a directory of 300 and of 1,000
// characters, named in every form a caller may use: plain, with the prefix
// \\?\ , with forward slashes and "." and ".." segments.
#include "support/ChildProcess.h"
#include "support/LongDirectory.h"
#include "support/Utf8Text.h"
#include "common/CaseName.h"

#include "di/DIDLL.h"
#include "di/DIE.h"
#include "di/DIVersionInfo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

struct FormCase {
    const char* what;
    std::size_t length; ///< of the directory's path
    int form;           ///< kPlain, kPrefixed or kDotted
};

const int kPlain = 0, kPrefixed = 1, kDotted = 2;

class DILongPathModuleTest : public testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        dir_.reset(new ditest::LongDirectory(GetParam().length));
        ASSERT_EQ(GetParam().length, dir_->Path().size());
        const std::wstring fixture = ditest::Wide(ditest::ProgramBesideMe("di_fixture_module.dll"));
        ASSERT_TRUE(dir_->Copy(fixture, L"di_fixture_module.dll")) << GetLastError();
    }
    void TearDown() override { dir_.reset(); }

    /// The file name in the directory, in the row's form.
    std::string Name(const char* file) const {
        const std::string path = ditest::LongDirectory::Ansi(dir_->Path());
        switch (GetParam().form) {
        case kPrefixed:
            return "\\\\?\\" + path + "\\" + file;
        case kDotted: {
            // C:/.../last/./../last/file: the system's own resolution leads back.
            std::string dotted = path;
            const std::string last = path.substr(path.find_last_of('\\') + 1);
            dotted += "\\.\\..\\" + last + "\\" + file;
            for (char& c : dotted)
                if (c == '\\')
                    c = '/';
            return dotted;
        }
        default:
            return path + "\\" + file;
        }
    }

    std::unique_ptr<ditest::LongDirectory> dir_;
};

TEST_P(DILongPathModuleTest, VersionResourceIsRead) {
    const std::string name = Name("di_fixture_module.dll");
    const DIVersionInfo info(name.c_str());
    const DIVersionInfo::Version v = info.FileVersion();
    EXPECT_EQ(1, v.major);
    EXPECT_EQ(2, v.minor);
    EXPECT_EQ(3, v.release);
    EXPECT_EQ(4, v.build);
    RWCString product;
    EXPECT_NE(0,
              info.Read("ProductName", product, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ("Fixture Product", product.data());
}

TEST_P(DILongPathModuleTest, DllIsLoadedAndCalled) {
    const std::string name = Name("di_fixture_module.dll");
    DIDLL dll(name.c_str());
    const DIDLL::Function answer = dll.GetFunctionAddress("DIFixtureAnswer");
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    dll.Unload(); // before the directory goes
}

TEST_P(DILongPathModuleTest, MissingFileIsStillMissing) {
    const std::string name = Name("di_no_such_module.dll");
    try {
        const DIVersionInfo info(name.c_str());
        ADD_FAILURE() << "read a file that does not exist";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::file_not_found, e.Reason());
        EXPECT_EQ("Unable to locate " + name, e.Explanation());
    }
    try {
        DIDLL dll(name.c_str());
        ADD_FAILURE() << "loaded a file that does not exist";
    } catch (const DIE& e) {
        EXPECT_EQ(int(ERROR_MOD_NOT_FOUND), e.Reason());
        EXPECT_EQ("Unable to load a DLL using the pathname, " + name, e.Explanation());
    }
}

TEST_P(DILongPathModuleTest, DirectoryIsNoModule) {
    const std::string name = Name("");
    try {
        const DIVersionInfo info(name.substr(0, name.size() - 1).c_str());
        ADD_FAILURE() << "read a directory";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::file_not_found, e.Reason());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DILongPathModuleTest,
                         testing::Values(FormCase{"plain 300", 300, kPlain},
                                         FormCase{"prefixed 300", 300, kPrefixed},
                                         FormCase{"dotted 300", 300, kDotted},
                                         FormCase{"plain 1000", 1000, kPlain},
                                         FormCase{"prefixed 1000", 1000, kPrefixed},
                                         FormCase{"dotted 1000", 1000, kDotted}),
                         ditest::CaseName());

} // namespace
