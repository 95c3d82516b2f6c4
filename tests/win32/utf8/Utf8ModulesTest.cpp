// Resource strings, version resources and the well-known registry keys made
// from them, with texts that are not ASCII (see utf8_resources.rc.in).
#include "support/FileTestDirectory.h"
#include "support/Utf8Text.h"
#include "support/ZEMKeys.h"

#include "di/DILoadString.h"
#include "di/DIRegKey.h"
#include "di/DIVersionInfo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const char kProductName[] = "Prüfstand 日本";
const char kFileDescription[] = "Редактор Ωλ";

TEST(Utf8LoadStringTest, LongCjkStringComesBackWhole) {
    // 300 characters of three bytes each: 900 bytes from 300 UTF-16 units
    const RWCString text = DILoadString(1, GetModuleHandleA(nullptr));
    EXPECT_EQ(900u, text.length());
    EXPECT_EQ(ditest::Repeat("日", 300), text.data());
}

TEST(Utf8LoadStringTest, StringsAroundTheFirstBufferComeBackWhole) {
    // 85 CJK characters are 255 bytes; with 0 to 3 ASCII letters before
    // them the text ends on either side of 256 bytes
    const std::string cjk = ditest::Repeat("日", 85);
    const std::string texts[] = {cjk, "a" + cjk, "ab" + cjk, "abc" + cjk};
    for (unsigned id = 2; id <= 5; ++id) {
        const RWCString text = DILoadString(id, GetModuleHandleA(nullptr));
        EXPECT_EQ(texts[id - 2], text.data()) << "string " << id;
    }
}

TEST(Utf8VersionInfoTest, NonAsciiStringsReadAsUtf8) {
    const DIVersionInfo info;
    struct Item {
        const char* name;
        std::string value;
    };
    const Item items[] = {{"ProductName", kProductName},
                          {"FileDescription", kFileDescription},
                          {"ProductVersion", "3.0"}};
    for (const Item& item : items) {
        RWCString value;
        EXPECT_NE(0, info.Read(item.name, value, DIVersionInfo::us_english, DIVersionInfo::unicode))
            << item.name;
        EXPECT_EQ(item.value, value.data()) << item.name;
    }
}

TEST(Utf8VersionInfoTest, LongValueComesBackWhole) {
    const DIVersionInfo info;
    RWCString value;
    EXPECT_NE(0, info.Read("Comments", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_EQ(ditest::Repeat("日", 200), value.data());
}

class Utf8VersionInfoPathTest : public ditest::FileTestDirectory {};

TEST_F(Utf8VersionInfoPathTest, FileInANonAsciiFolderIsRead) {
    // a copy of this program, in a folder and under a name that are not ASCII
    const std::string folder = dir_ + "\\Überprüfung ☃";
    const std::string copy = folder + "\\Kopie 日本.exe";
    wchar_t self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(nullptr, self, MAX_PATH));
    ASSERT_TRUE(CreateDirectoryW(ditest::Wide(folder).c_str(), nullptr)) << GetLastError();
    ASSERT_TRUE(CopyFileW(self, ditest::Wide(copy).c_str(), TRUE)) << GetLastError();
    RWCString value;
    {
        const DIVersionInfo info(copy.c_str());
        EXPECT_NE(
            0, info.Read("ProductName", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    }
    EXPECT_EQ(std::string(kProductName), value.data());
    DeleteFileW(ditest::Wide(copy).c_str());
    RemoveDirectoryW(ditest::Wide(folder).c_str());
}

// The DWORD named DITestMarker at HKEY_CURRENT_USER\<path>, read through
// the "W" call; 0 when there is none.
DWORD MarkerAt(const std::string& path) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, ditest::Wide(path).c_str(), L"DITestMarker",
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

TEST(Utf8WellKnownKeyTest, ProductAndAppKeysAreNamedByTheResource) {
    ditest::ZEMLock lock;
    ASSERT_TRUE(lock.Held());
    const std::string product = std::string("Software\\ZEM\\") + kProductName;
    const std::string app = product + "\\" + kFileDescription;
    const ditest::MadePath made(HKEY_CURRENT_USER, app);

    DIRegKey productKey = DIRegKey::ProductKey(DIRegKey::per_user);
    EXPECT_EQ(1, productKey.Write("DITestMarker", 1ul));
    DIRegKey appKey = DIRegKey::AppKey(DIRegKey::per_user);
    EXPECT_EQ(1, appKey.Write("DITestMarker", 2ul));
    EXPECT_EQ(1u, MarkerAt(product));
    EXPECT_EQ(2u, MarkerAt(app));
}

} // namespace
