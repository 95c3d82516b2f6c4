// DITempFileName on POSIX systems: names of the Windows form made safely
// (O_EXCL, mode 0600), the codes Windows gives for a directory that is not
// there, and the length limit of the system's paths.
#include "di/DIFileE.h"
#include "di/DITempFileName.h"

#include "PosixFileTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DITempFileNameTest = ditest::PosixFileTest;

TEST_F(DITempFileNameTest, NamesOfTheWindowsFormAndKeep) {
    struct Case {
        const char* what;
        int keep;
        bool trailingSlash;
        bool exists;
    } const cases[] = {
        {"only the name", 0, false, false},
        {"the new empty file stays", 1, false, true},
        {"any nonzero value keeps it", 7, false, true},
        {"a directory given with its slash", 1, true, true},
    };
    for (const Case& c : cases) {
        // The name is checked against dir_ without a slash in both cases, so a directory given
        // with its '/' must not lead to a doubled one.
        const std::string directory = c.trailingSlash ? dir_ + "/" : dir_;
        const RWCString name = DITempFileName(directory.c_str(), c.keep);
        EXPECT_TRUE(IsTempName(name.data(), dir_)) << c.what << ": " << name.data();
        EXPECT_EQ(c.exists, Exists(name.data())) << c.what;
        if (c.exists) {
            EXPECT_EQ("", Contents(name.data())) << c.what;
            EXPECT_EQ(0600, Mode(name.data())) << c.what;
        }
    }
}

// The set drops duplicates, so 500 entries mean that no name came twice, and 500 files mean that
// each call left its own.
TEST_F(DITempFileNameTest, KeptNamesAreUnique) {
    std::set<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.insert(DITempFileName(dir_.c_str(), 1).data());
    EXPECT_EQ(500u, names.size());
    EXPECT_EQ(500u, Files().size());
}

TEST_F(DITempFileNameTest, DirectoryThatIsNoneThrowsTheCodeWindowsGives) {
    // Serves two cases: a plain file given as the directory, and a path that leads through it.
    Write(dir_ + "/file", "");
    struct Case {
        const char* what;
        std::string directory;
    } const cases[] = {
        {"missing", dir_ + "/missing"},
        {"missing below", dir_ + "/missing/below"},
        {"a file", dir_ + "/file"},
        {"below a file", dir_ + "/file/below"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // Both values of keep must fail alike: asking only for a name does not skip the check of
        // the directory.
        for (int keep = 0; keep < 2; ++keep) {
            try {
                DITempFileName(c.directory.c_str(), keep);
                ADD_FAILURE() << c.what << ": no exception";
            } catch (const DIFileE& e) {
                EXPECT_EQ(267u, e.OSError()) << c.what; // ERROR_DIRECTORY
                EXPECT_EQ(DIFileE::os_failure, e.Reason()) << c.what;
                EXPECT_STREQ("", e.Explanation()) << c.what;
            }
        }
    }
    // Only the file written at the start is there, so none of the failed calls left one behind.
    EXPECT_EQ(1u, Files().size());
}

TEST_F(DITempFileNameTest, DirectoryWithoutWritePermission) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the permissions say";
    // Mode 0500 lets the owner list and enter the directory but not create in it, so it is found
    // and the failure is one of access, not of a missing directory.
    ASSERT_EQ(0, ::chmod(dir_.c_str(), 0500));
    try {
        DITempFileName(dir_.c_str(), 1);
        ADD_FAILURE() << "no exception";
    } catch (const DIFileE& e) {
        EXPECT_EQ(5u, e.OSError()); // ERROR_ACCESS_DENIED
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
    }
}

// A directory of exactly length characters below base, made of parts of at
// most 200 characters.
std::string NestedDirectory(const std::string& base, std::size_t length, char fill) {
    std::string dir = base;
    while (dir.size() < length) {
        const std::size_t remaining = length - dir.size();
        // A full part takes 201 characters with its '/', the last one exactly what remains.
        std::size_t part = remaining > 201 ? 200 : remaining - 1;
        // True only when 202 remain: a full part would leave 1, enough for a '/' but not for a
        // name. With 198 the step takes 199 and leaves 3, a '/' and two characters.
        if (remaining > 201 && remaining - 201 < 2)
            part = 198;
        dir += "/" + std::string(part, fill);
        // A directory that is already there is accepted, so calls with the same base and fill can
        // share their upper parts. Any other failure gives an empty string, which the caller can
        // tell by its size.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string();
    }
    return dir;
}

TEST_F(DITempFileNameTest, DirectoryLengthBoundary) {
    // The name, its '/' and the NUL fit in PATH_MAX after the directory.
    const std::size_t longestLength = PATH_MAX - 16;
    const std::string longest = NestedDirectory(dir_, longestLength, 'a');
    ASSERT_EQ(longestLength, longest.size());
    const RWCString name = DITempFileName(longest.c_str(), 1);
    EXPECT_EQ(0u, std::string(name.data()).rfind(longest + "/DI", 0)) << name.data();
    EXPECT_EQ(static_cast<std::size_t>(PATH_MAX - 1), std::string(name.data()).size());
    EXPECT_TRUE(Exists(name.data()));
    ASSERT_EQ(0, ::unlink(name.data()));

    const std::string expected =
        "Path too long for a temporary file name: the system takes a directory of at most " +
        std::to_string(longestLength) + " bytes";
    struct Case {
        const char* what;
        std::string dir;
    } const cases[] = {
        {"one too long", NestedDirectory(dir_, longestLength + 1, 'b')},
        {"past PATH_MAX", longest + "/" + std::string(100, 'c')},
    };
    for (const Case& c : cases) {
        for (int keep = 0; keep < 2; ++keep) {
            try {
                DITempFileName(c.dir.c_str(), keep);
                ADD_FAILURE() << c.what << ": no exception";
            } catch (const DIFileE& e) {
                EXPECT_EQ(206u, e.OSError()) << c.what; // ERROR_FILENAME_EXCED_RANGE
                EXPECT_EQ(DIFileE::os_failure, e.Reason()) << c.what;
                EXPECT_EQ(expected, e.Explanation()) << c.what;
            }
        }
    }
    // The longest given with its closing slash fits the same.
    const RWCString slashed = DITempFileName((longest + "/").c_str(), 0);
    EXPECT_EQ(0u, std::string(slashed.data()).rfind(longest + "/DI", 0));
}

} // namespace
