#include "di/DIFileE.h"
#include "di/DITempFileName.h"
#include "support/FileTestDirectory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using DITempFileNameTest = ditest::FileTestDirectory;

TEST_F(DITempFileNameTest, NamesTheSystemGivesAndKeep) {
    struct Case {
        int keep;
        bool exists;
    } const cases[] = {
        {0, false}, // only the name
        {1, true},  // the new empty file stays
        {7, true},  // any nonzero value keeps it
    };
    // The directory, "DI", hexadecimal digits, ".tmp" (Windows and Wine
    // differ in the case of the letters).
    const std::regex form(std::regex_replace(dir_, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") +
                              R"(\\DI[0-9a-f]{1,4}\.tmp)",
                          std::regex::icase);
    for (const Case& c : cases) {
        const RWCString name = DITempFileName(dir_.c_str(), c.keep);
        EXPECT_TRUE(std::regex_match(name.data(), form)) << name.data();
        EXPECT_EQ(c.exists, Exists(name.data())) << c.keep;
        if (c.exists) {
            EXPECT_EQ("", Contents(name.data()));
        }
    }
}

TEST_F(DITempFileNameTest, KeptNamesAreUnique) {
    const RWCString first = DITempFileName(dir_.c_str(), 1);
    const RWCString second = DITempFileName(dir_.c_str(), 1);
    EXPECT_STRCASENE(first.data(), second.data());
}

TEST_F(DITempFileNameTest, MissingDirectoryThrowsTheSystemsCode) {
    try {
        DITempFileName((dir_ + "\\missing").c_str(), 1);
        FAIL() << "no exception";
    } catch (const DIFileE& e) {
        // Windows and Wine answer ERROR_DIRECTORY; ERROR_PATH_NOT_FOUND is
        // the other code a system may give here.
        EXPECT_TRUE(e.OSError() == ERROR_DIRECTORY || e.OSError() == ERROR_PATH_NOT_FOUND)
            << e.OSError();
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        EXPECT_STREQ("", e.Explanation());
    }
    EXPECT_TRUE(Files().empty());
}

// Directories of exactly a given length below the test's own directory,
// made of nested parts short enough for the system to make; removed again,
// deepest first, when the object goes.
class NestedDirectories {
public:
    explicit NestedDirectories(const std::string& base) : base_(base) {}
    NestedDirectories(const NestedDirectories&) = delete;
    NestedDirectories& operator=(const NestedDirectories&) = delete;
    ~NestedDirectories() {
        for (auto d = made_.rbegin(); d != made_.rend(); ++d)
            RemoveDirectoryA(d->c_str());
    }

    std::string OfLength(std::size_t length, char fill) {
        std::string dir = base_;
        while (dir.size() < length) {
            const std::size_t remaining = length - dir.size();
            // Each part is a backslash and up to 60 characters; the last
            // one needs at least one character of its own.
            std::size_t part = remaining > 61 ? 60 : remaining - 1;
            if (remaining > 61 && remaining - 61 < 2)
                part = 58;
            dir += "\\" + std::string(part, fill);
            if (CreateDirectoryA(dir.c_str(), nullptr))
                made_.push_back(dir);
        }
        return dir;
    }

    /// The names of the .tmp files in every directory made.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const std::string& dir : made_) {
            WIN32_FIND_DATAA found;
            const HANDLE search = FindFirstFileA((dir + "\\*.tmp").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do
                names.push_back(dir + "\\" + found.cFileName);
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return names;
    }

private:
    std::string base_;
    std::vector<std::string> made_;
};

TEST_F(DITempFileNameTest, DirectoryLengthBoundary) {
    NestedDirectories dirs(dir_);
    // 246 characters is the longest directory the system takes.
    const std::string longest = dirs.OfLength(246, 'a');
    ASSERT_EQ(246u, longest.size());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(longest.c_str())) << GetLastError();
    try {
        const RWCString name = DITempFileName(longest.c_str(), 0);
        EXPECT_EQ(0u, std::string(name.data()).rfind(longest + "\\DI", 0)) << name.data();
    } catch (const DIFileE& e) {
        // Refused by the system itself, with a code of its own.
        EXPECT_NE(static_cast<unsigned>(ERROR_FILENAME_EXCED_RANGE), e.OSError());
        EXPECT_NE(0u, e.OSError());
    }
    const std::string tooLong = dirs.OfLength(247, 'b');
    ASSERT_EQ(247u, tooLong.size());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(tooLong.c_str())) << GetLastError();
    struct Case {
        const char* what;
        std::string dir;
    } const cases[] = {
        {"one too long", tooLong},
        {"longer than MAX_PATH", tooLong + "\\" + std::string(60, 'c')},
    };
    for (const Case& c : cases) {
        for (int keep = 0; keep < 2; ++keep) {
            try {
                DITempFileName(c.dir.c_str(), keep);
                ADD_FAILURE() << c.what << ": no exception";
            } catch (const DIFileE& e) {
                EXPECT_EQ(static_cast<unsigned>(ERROR_FILENAME_EXCED_RANGE), e.OSError()) << c.what;
                EXPECT_EQ(DIFileE::os_failure, e.Reason()) << c.what;
            }
        }
    }
    EXPECT_TRUE(dirs.TempFiles().empty());
}

} // namespace
