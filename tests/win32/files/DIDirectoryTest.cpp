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

// A directory whose name the code page cannot hold exactly fails to read
// (empty, as any failed query) rather than name another directory: under a
// legacy code page U+0101 has no bytes, and Western ones give it the
// best fit "a", the name of the directory beside it.
class DIDirectoryNameTest : public DICurrentDirectoryTest {
protected:
    void SetUp() override {
        DICurrentDirectoryTest::SetUp();
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        base_ =
            std::wstring(temp) + L"DITest-" + std::to_wstring(GetCurrentProcessId()) + L"-names";
        ASSERT_TRUE(CreateDirectoryW(base_.c_str(), nullptr)) << GetLastError();
        ASSERT_TRUE(CreateDirectoryW(LookAlike().c_str(), nullptr)) << GetLastError();
        ASSERT_TRUE(CreateDirectoryW(Unheld().c_str(), nullptr)) << GetLastError();
        const DWORD n = GetEnvironmentVariableW(L"TMP", savedTmp_, MAX_PATH);
        hadTmp_ = n > 0 && n < MAX_PATH;
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"TMP", hadTmp_ ? savedTmp_ : nullptr);
        DICurrentDirectoryTest::TearDown();
        RemoveDirectoryW(Unheld().c_str());
        RemoveDirectoryW(LookAlike().c_str());
        RemoveDirectoryW(base_.c_str());
    }

    std::wstring LookAlike() const { return base_ + L"\\a"; }
    std::wstring Unheld() const { return base_ + L"\\\u0101"; }

    std::wstring base_;
    wchar_t savedTmp_[MAX_PATH] = {};
    bool hadTmp_ = false;
};

TEST_F(DIDirectoryNameTest, CurrentDirectoryTheCodePageCannotHoldIsEmpty) {
    ASSERT_NE(static_cast<UINT>(CP_UTF8), GetACP()) << "UTF-8 holds every name";
    ASSERT_TRUE(SetCurrentDirectoryW(Unheld().c_str())) << GetLastError();
    EXPECT_STREQ("", DICurrentDirectory().data());
    ASSERT_TRUE(SetCurrentDirectoryW(LookAlike().c_str())) << GetLastError();
    const std::string twin = std::string(DITempDirectory().data()) + "DITest-" +
                             std::to_string(GetCurrentProcessId()) + "-names\\a";
    EXPECT_STRCASEEQ(twin.c_str(), DICurrentDirectory().data());
}

TEST_F(DIDirectoryNameTest, TempDirectoryTheCodePageCannotHoldIsEmpty) {
    ASSERT_NE(static_cast<UINT>(CP_UTF8), GetACP()) << "UTF-8 holds every name";
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", (Unheld() + L"\\").c_str()));
    EXPECT_STREQ("", DITempDirectory().data());
}

} // namespace
