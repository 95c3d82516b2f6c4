// DIRegKey's extensions: whole values read whatever their size, 64-bit
// values, trees deleted without following a registry link, and the view
// bits through the access mask.
#include "di/DIRegKey.h"

#include "support/RegistryTest.h"
#include "support/UserRegistryPath.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

class DIRegKeyExtensionsTest : public ditest::RegistryKeyTest {};

TEST_F(DIRegKeyExtensionsTest, ReadDataReadsAValueOfAnySizeWhole) {
    std::string large(100000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 31 + 7);
    PutRaw("large", REG_BINARY, large);
    PutRaw("small", REG_DWORD, std::string("\1\2\3\4", 4));
    RWCString data;
    unsigned long type = REG_NONE;
    ASSERT_EQ(1, key_.ReadData("large", data, type));
    EXPECT_EQ(0, key_.ErrorState());
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(large, data.std());
    ASSERT_EQ(1, key_.ReadData("small", data, type));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(std::string("\1\2\3\4", 4), data.std());
}

TEST_F(DIRegKeyExtensionsTest, ReadDataOfAMissingValueLeavesTheDataAsItWas) {
    RWCString data("kept");
    unsigned long type = REG_NONE;
    EXPECT_EQ(0, key_.ReadData("missing", data, type));
    EXPECT_EQ(3, key_.ErrorState());
    EXPECT_EQ("kept", data.std());
}

TEST_F(DIRegKeyExtensionsTest, ReadDataByIndexEnumeratesWholeValues) {
    const std::string large(5000, 'x');
    PutRaw("a", REG_BINARY, large);
    PutRaw("b", REG_SZ, std::string("text\0", 5));
    RWCString name, data;
    unsigned long type = REG_NONE;
    ASSERT_EQ(1, key_.ReadData(0, name, data, type));
    EXPECT_EQ("a", name.std());
    EXPECT_EQ(large, data.std());
    ASSERT_EQ(1, key_.ReadData(1, name, data, type));
    EXPECT_EQ("b", name.std());
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(std::string("text\0", 5), data.std());
    EXPECT_EQ(0, key_.ReadData(2, name, data, type));
    EXPECT_EQ(3, key_.ErrorState());
    EXPECT_EQ("b", name.std());
}

TEST_F(DIRegKeyExtensionsTest, QwordsAreWrittenAndReadAsEightBytes) {
    ASSERT_EQ(1, key_.WriteQword("q", 0x1122334455667788ull));
    const ditest::RawValue raw = GetRaw("q");
    EXPECT_EQ(static_cast<DWORD>(REG_QWORD), raw.type);
    EXPECT_EQ(std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8), raw.bytes);
    unsigned long long value = 0;
    ASSERT_EQ(1, key_.ReadQword("q", value));
    EXPECT_EQ(0x1122334455667788ull, value);
}

TEST_F(DIRegKeyExtensionsTest, ReadQwordRefusesOtherTypesAndSizes) {
    PutRaw("binary", REG_BINARY, std::string(8, '\1'));
    PutRaw("short", REG_QWORD, std::string(4, '\1'));
    unsigned long long value = 42;
    EXPECT_EQ(0, key_.ReadQword("binary", value));
    EXPECT_EQ(0, key_.ErrorState()); // another type of the right size
    EXPECT_EQ(0, key_.ReadQword("short", value));
    EXPECT_EQ(1, key_.ErrorState());
    EXPECT_EQ(0, key_.ReadQword("missing", value));
    EXPECT_EQ(3, key_.ErrorState());
    EXPECT_EQ(42ull, value);
}

TEST_F(DIRegKeyExtensionsTest, DeleteTreeDeletesEveryKeyBelow) {
    MakeSubkey("tree\\a\\b\\c");
    MakeSubkey("tree\\d");
    MakeSubkey("other");
    RWCString failed("x");
    long status = -1;
    ASSERT_EQ(1, key_.DeleteTree("tree", 0, failed, status));
    EXPECT_EQ(0, key_.ErrorState());
    EXPECT_EQ(0, status);
    EXPECT_TRUE(failed.isNull());
    EXPECT_FALSE(HasSubkey("tree"));
    EXPECT_TRUE(HasSubkey("other"));
}

TEST_F(DIRegKeyExtensionsTest, DeleteTreeOfAMissingKeyNamesIt) {
    RWCString failed;
    long status = 0;
    EXPECT_EQ(0, key_.DeleteTree("missing\\below", 0, failed, status));
    EXPECT_EQ(3, key_.ErrorState());
    EXPECT_EQ(static_cast<long>(ERROR_FILE_NOT_FOUND), status);
    EXPECT_EQ("missing\\below", failed.std());
    EXPECT_EQ(0, key_.DeleteTree("", 0, failed, status));
}

// A link inside the tree goes with the tree; the key it leads to stays.
TEST_F(DIRegKeyExtensionsTest, DeleteTreeNeverFollowsALink) {
    MakeSubkey("tree\\a");
    MakeSubkey("target\\kept");
    HKEY link = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(Raw(), "tree\\a\\link", 0, nullptr,
                              REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr));
    std::wstring target = ditest::CurrentUserNtPath() + L"\\";
    for (char c : Path())
        target += wchar_t(c);
    target += L"\\target";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                            reinterpret_cast<const BYTE*>(target.c_str()),
                                            static_cast<DWORD>(target.size() * sizeof(wchar_t))));
    RegCloseKey(link);
    ASSERT_TRUE(HasSubkey("tree\\a\\link\\kept"));

    RWCString failed;
    long status = 0;
    ASSERT_EQ(1, key_.DeleteTree("tree", 0, failed, status)) << failed.std() << " " << status;
    EXPECT_FALSE(HasSubkey("tree"));
    EXPECT_TRUE(HasSubkey("target\\kept"));
}

// The view bits go through the access mask of the opening constructors. The
// Windows 95 family has no views: this suite is not among the registry
// suites run as Windows 95 (its name holds no "DIRegKey").
TEST(RegistryViewBits, AccessMaskChoosesTheView) {
    const std::string path = "Software\\DITest\\view-" + std::to_string(GetCurrentProcessId());
    {
        DIRegKey key(DIRegKey::LocalMachine(), path.c_str(), KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                     RWCString(), nullptr);
        ASSERT_EQ(1, key.Write("n", 1ul));
    }
    HKEY raw = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &raw));
    if (raw)
        RegCloseKey(raw);
    raw = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw));
    if (raw)
        RegCloseKey(raw);
    EXPECT_THROW(DIRegKey(DIRegKey::LocalMachine(), path.c_str(), KEY_READ | KEY_WOW64_64KEY),
                 DIRegKeyE);

    const std::string parent = "Software\\DITest";
    const std::string last = path.substr(parent.size() + 1);
    DIRegKey above(DIRegKey::LocalMachine(), parent.c_str(), KEY_READ | KEY_WOW64_32KEY);
    RWCString failed;
    long status = 0;
    EXPECT_EQ(1, above.DeleteTree(last.c_str(), KEY_WOW64_32KEY, failed, status)) << status;
    raw = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &raw));
    if (raw)
        RegCloseKey(raw);
}

} // namespace
