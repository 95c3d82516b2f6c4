// Resource strings, version resources and the well-known registry keys made
// from them, with texts that are not ASCII (see utf8_resources.rc.in).
#include "support/ChildProcess.h"
#include "support/FileTestDirectory.h"
#include "support/LongDirectory.h"
#include "support/Utf8Text.h"
#include "support/ZEMKeys.h"

#include "di/DIDLL.h"
#include "di/DILoadString.h"
#include "di/DIProcess.h"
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

// A text that is not well-formed UTF-16 (an unpaired surrogate) is no text of
// UTF-8: Read fails and leaves the value, rather than give a U+FFFD that
// another text could have given as well. Its neighbours read as they are.
TEST(Utf8VersionInfoTest, UnpairedSurrogateIsNotRead) {
    const DIVersionInfo info(ditest::ProgramBesideMe("di_fixture_hostile.dll").c_str());
    RWCString value("unchanged");
    EXPECT_EQ(
        0, info.Read("FileDescription", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_STREQ("unchanged", value.data());
    EXPECT_NE(0, info.Read("Comments", value, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_EQ("one\u2028two\u0085six\u2029ten", std::string(value.data()));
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

// Without a path, argument 0 naming no file: the program's own file, from a
// folder whose path takes more than 260 bytes in UTF-8 (three bytes a
// character) while its UTF-16 form stays well below MAX_PATH. The ANSI
// module name stops before a character that does not fit and reports
// success, so it is read in UTF-16.
TEST_F(Utf8VersionInfoPathTest, OwnProgramUnderALongUtf8PathIsFound) {
    const std::string folder = dir_ + "\\" + ditest::Repeat("日", 80);
    const std::string copy = folder + "\\app.exe";
    ASSERT_GT(copy.size(), 266u);
    ASSERT_LT(ditest::Wide(copy).size(), 248u);
    ASSERT_TRUE(CreateDirectoryW(ditest::Wide(folder).c_str(), nullptr)) << GetLastError();
    ASSERT_TRUE(CopyFileW(ditest::Wide(ditest::ProgramBesideMe("di_fixture_app_utf8.exe")).c_str(),
                          ditest::Wide(copy).c_str(), TRUE))
        << GetLastError();
    // di.dll and the runtime it needs are found beside the test programs.
    const std::string path = DIProcess::Expand("%PATH%").data();
    std::string beside = ditest::ProgramBesideMe("");
    beside.pop_back();
    SetEnvironmentVariableA("PATH", (beside + ";" + path).c_str());
    const ditest::ChildOutputs child = ditest::RunChildUtf8(copy, "tool --flag");
    SetEnvironmentVariableA("PATH", path.c_str());
    EXPECT_EQ(0u, child.exitCode) << child.errors;
    EXPECT_EQ("9.8.7.6 Fixture App", child.output);
    DeleteFileW(ditest::Wide(copy).c_str());
    RemoveDirectoryW(ditest::Wide(folder).c_str());
}

// A module under a path of 300 characters, its folders named in CJK
// (nearly 900 bytes in UTF-8): read and loaded, the name never cut.
TEST(Utf8LongPathTest, ModuleUnderALongNonAsciiPath) {
    const ditest::LongDirectory dir(300, L"日本");
    ASSERT_EQ(300u, dir.Path().size());
    ASSERT_TRUE(
        dir.Copy(ditest::Wide(ditest::ProgramBesideMe("di_fixture_module.dll")), L"モジュール.dll"))
        << GetLastError();
    const std::string name = ditest::Utf8(dir.Path()) + "\\モジュール.dll";
    {
        const DIVersionInfo info(name.c_str());
        EXPECT_EQ(1, info.FileVersion().major);
        EXPECT_EQ(4, info.FileVersion().build);
    }
    {
        DIDLL dll(name.c_str());
        const DIDLL::Function answer = dll.GetFunctionAddress("DIFixtureAnswer");
        ASSERT_NE(nullptr, answer);
        EXPECT_EQ(42, answer());
    }
    try {
        const DIVersionInfo info((name + "x").c_str());
        ADD_FAILURE() << "read a file that does not exist";
    } catch (const DIVersionInfoE& e) {
        EXPECT_EQ(DIVersionInfoE::file_not_found, e.Reason());
        EXPECT_EQ("Unable to locate " + name + "x", e.Explanation());
    }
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
