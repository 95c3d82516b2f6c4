// Version resources and library loading of a module under a long path: a
// copy of the PE fixture and of the fixture shared object in a directory of
// 300 and of 1,000 characters (past Windows' MAX_PATH, as the Windows tests
// do), named plainly and with "." and ".." segments.
#include "di/DIDLL.h"
#include "di/DIE.h"
#include "di/DIVersionInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct LongCase {
    std::size_t length; // of the directory's path, at least
    bool dotted;        // the file named through "./../<last>/"
};

void PrintTo(const LongCase& c, std::ostream* out) {
    *out << c.length << (c.dotted ? " dotted" : " plain");
}

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

class DILongPathModuleTest : public ::testing::TestWithParam<LongCase> {
protected:
    void SetUp() override {
        // Segments of 50 characters (a name may have 255), named for the
        // process: tests run in parallel.
        std::string path = ::testing::TempDir() + "di_long_" + std::to_string(getpid());
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        made_.push_back(path);
        while (path.size() < GetParam().length) {
            last_ = std::string(50, static_cast<char>('a' + made_.size() % 26));
            path += "/" + last_;
            ASSERT_EQ(0, mkdir(path.c_str(), 0700)) << path.size();
            made_.push_back(path);
        }
        dir_ = path;
        Copy(std::string(DI_TEST_PE_I686) + "/di_pe_module.dll", dir_ + "/module.dll");
        Copy(DI_TEST_FIXTURE_LIBRARY, dir_ + "/library.so");
    }
    void TearDown() override {
        std::remove((dir_ + "/module.dll").c_str());
        std::remove((dir_ + "/library.so").c_str());
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            rmdir(it->c_str());
    }

    // The file name in the directory, in the row's form.
    std::string Name(const std::string& file) const {
        return GetParam().dotted ? dir_ + "/./../" + last_ + "/" + file : dir_ + "/" + file;
    }

    std::vector<std::string> made_;
    std::string dir_, last_;
};

TEST_P(DILongPathModuleTest, VersionResourceIsRead) {
    const std::string name = Name("module.dll");
    ASSERT_GE(name.size(), GetParam().length);
    const DIVersionInfo info(name.c_str());
    EXPECT_EQ(1, info.FileVersion().major);
    RWCString value;
    EXPECT_NE(0,
              info.Read("ProductName", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ("Fixture Product", value.data());
}

TEST_P(DILongPathModuleTest, LibraryIsLoadedAndCalled) {
    DIDLL dll(Name("library.so").c_str());
    const DIDLL::Function answer = dll.GetFunctionAddress("DIFixtureAnswer");
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    dll.Unload(); // before the directory goes
}

TEST_P(DILongPathModuleTest, MissingFileIsStillMissing) {
    const std::string name = Name("missing.dll");
    try {
        DIVersionInfo info(name.c_str());
        ADD_FAILURE() << "read " << name;
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::file_not_found, e.Reason());
        EXPECT_EQ("Unable to locate " + name, e.Explanation());
    }
    try {
        DIDLL dll(name.c_str());
        ADD_FAILURE() << "loaded " << name;
    } catch (const DIE& e) {
        EXPECT_EQ(126, e.Reason()); // ERROR_MOD_NOT_FOUND
    }
}

TEST_P(DILongPathModuleTest, DirectoryIsNoModule) {
    try {
        DIVersionInfo info(dir_.c_str());
        ADD_FAILURE() << "read " << dir_;
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::file_not_found, e.Reason());
    }
    try {
        DIDLL dll(dir_.c_str());
        ADD_FAILURE() << "loaded " << dir_;
    } catch (const DIE& e) {
        EXPECT_EQ(5, e.Reason()); // ERROR_ACCESS_DENIED, as LoadLibrary gives
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DILongPathModuleTest,
                         ::testing::Values(LongCase{300, false}, LongCase{300, true},
                                           LongCase{1000, false}, LongCase{1000, true}),
                         [](const ::testing::TestParamInfo<LongCase>& info) {
                             return std::to_string(info.param.length) +
                                    (info.param.dotted ? "_Dotted" : "_Plain");
                         });

} // namespace
