// The temporary and current directories on POSIX systems: $TMPDIR (else
// /tmp) as a full path with its closing '/', and the current directory of
// any length, "/" at the root.
#include "di/DIDirectory.h"

#include "PosixFileTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The current directory as it was, put back when the test ends.
class DIDirectoryTest : public ditest::PosixFileTest {
protected:
    void SetUp() override {
        PosixFileTest::SetUp();
        char* current = ::getcwd(nullptr, 0);
        ASSERT_NE(nullptr, current);
        saved_ = current;
        std::free(current);
    }
    void TearDown() override {
        EXPECT_EQ(0, ::chdir(saved_.c_str()));
        PosixFileTest::TearDown();
    }

    std::string saved_;
};

TEST_F(DIDirectoryTest, TempDirectoryFromTMPDIR) {
    ASSERT_EQ(0, ::chdir(dir_.c_str()));
    struct Case {
        const char* what;
        const char* tmpdir; // null: not set
        std::string expected;
    } const cases[] = {
        {"not set", nullptr, "/tmp/"},
        {"empty", "", "/tmp/"},
        {"without its slash", "/var/dir", "/var/dir/"},
        {"with its slash", "/var/dir/", "/var/dir/"},
        {"the root", "/", "/"},
        {"relative", "rel/dir", dir_ + "/rel/dir/"},
        {"dots and doubled slashes", "/a/./b//../c", "/a/c/"},
        {"a directory that does not exist", "/no/such/dir", "/no/such/dir/"},
    };
    for (const Case& c : cases) {
        const ditest::ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(c.expected, DITempDirectory().data()) << c.what;
    }
}

TEST_F(DIDirectoryTest, CurrentDirectoryFollowsChdir) {
    ASSERT_EQ(0, ::mkdir((dir_ + "/sub").c_str(), 0700));
    struct Case {
        const char* what;
        std::string set, expected;
    } const cases[] = {
        {"the root keeps its slash", "/", "/"},
        {"other directories have none at the end", dir_, dir_},
        {"nor when set with one", dir_ + "/", dir_},
        {"dots taken out", dir_ + "/./sub/..", dir_},
        {"below", dir_ + "/sub", dir_ + "/sub"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, ::chdir(c.set.c_str())) << c.what;
        EXPECT_EQ(c.expected, DICurrentDirectory().data()) << c.what;
    }
}

// Read whole at any length: past PATH_MAX the system's own call gives up,
// the reading does not.
TEST_F(DIDirectoryTest, LongCurrentDirectoryIsReadWhole) {
    const std::size_t lengths[] = {300, 1000, PATH_MAX + 1000};
    std::string dir = dir_;
    std::vector<std::string> parts;
    ASSERT_EQ(0, ::chdir(dir.c_str()));
    for (const std::size_t length : lengths) {
        // Made part by part, relative to the last, as no path given to the
        // system may pass PATH_MAX.
        while (dir.size() < length) {
            const std::string part(std::min<std::size_t>(200, length - dir.size() - 1), 'd');
            if (::mkdir(part.c_str(), 0700) != 0 || ::chdir(part.c_str()) != 0)
                break;
            parts.push_back(part);
            dir += "/" + part;
        }
        EXPECT_EQ(length, dir.size());
        EXPECT_EQ(dir, DICurrentDirectory().data()) << length;
    }
    // Removed the same way, deepest first.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        EXPECT_EQ(0, ::chdir(".."));
        EXPECT_EQ(0, ::rmdir(part->c_str()));
    }
}

TEST_F(DIDirectoryTest, RemovedCurrentDirectoryIsEmpty) {
    const std::string gone = dir_ + "/gone";
    ASSERT_EQ(0, ::mkdir(gone.c_str(), 0700));
    ASSERT_EQ(0, ::chdir(gone.c_str()));
    ASSERT_EQ(0, ::rmdir(gone.c_str()));
    EXPECT_STREQ("", DICurrentDirectory().data());
}

} // namespace
