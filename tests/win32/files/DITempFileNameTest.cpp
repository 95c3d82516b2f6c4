#include "di/DIFileE.h"
#include "di/DITempFileName.h"
#include "support/FileTestDirectory.h"

#include <gtest/gtest.h>

#include <regex>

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

} // namespace
