#include "di/DIDirectory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(DIDirectoryTest, TempDirectoryEndsWithABackslash) {
    const std::string temp = DITempDirectory().data();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ('\\', temp.back());
    const DWORD attributes = GetFileAttributesA(temp.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class DICurrentDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char saved[MAX_PATH];
        ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, saved));
        saved_ = saved;
    }
    void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }

    std::string saved_;
};

TEST_F(DICurrentDirectoryTest, FollowsTheCurrentDirectory) {
    std::string temp = DITempDirectory().data();
    temp.pop_back();
    struct Case {
        std::string set, expected;
    } const cases[] = {
        {"C:\\", "C:\\"},    // a drive's root keeps its backslash
        {temp, temp},        // other directories have none at the end
        {temp + "\\", temp}, // nor when set with one
        {"C:\\.\\", "C:\\"}, // the system's own form
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCurrentDirectoryA(c.set.c_str())) << c.set;
        EXPECT_STRCASEEQ(c.expected.c_str(), DICurrentDirectory().data()) << c.set;
    }
}

} // namespace
