#include "di/DIRegKeyInfo.h"

#include "registry/RegistryImportPatch.h"
#include "support/RegistryTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DIRegKeyInfoTest : public ditest::RegistryTest {};

TEST(DIRegKeyInfoNullTest, NullKeyIsAFailureWithItsText) {
    const DIRegKeyInfo info(nullptr);
    EXPECT_NE(0, info.ErrorState());
    EXPECT_TRUE(!info);
    EXPECT_STREQ("There is no key to query", info.Explanation());
    EXPECT_EQ(0ul, info.Subkeys());
    EXPECT_EQ(0ul, info.LongestValueNameLength());
}

TEST_F(DIRegKeyInfoTest, CountsAndLengths) {
    MakeSubkey("twelve-chars", "cls");
    MakeSubkey("b");
    PutRaw("name-of-15-char", REG_BINARY, std::string(20, 'x'));
    PutRaw("v", REG_SZ, "ab");
    const DIRegKeyInfo info(Raw());
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(nullptr, info.Explanation());
    EXPECT_EQ(2ul, info.Subkeys());
    EXPECT_EQ(2ul, info.Values());
    EXPECT_EQ(12ul, info.LongestSubkeyNameLength()); // the NT family's own figure
    EXPECT_EQ(3ul, info.LongestSubkeyClassLength());
    EXPECT_EQ(15ul, info.LongestValueNameLength());
    EXPECT_EQ(20ul, info.LongestDataLength());
    EXPECT_EQ(RWCString(), info.Class());
    const FILETIME written = info.LastWriteTime();
    EXPECT_NE(0u, written.dwLowDateTime | written.dwHighDateTime);
}

class DIRegKeyInfoClassTest : public DIRegKeyInfoTest,
                              public testing::WithParamInterface<unsigned> {};

// The first query has room for 32 characters; longer class texts (which the
// NT family and Wine report with ERROR_MORE_DATA) are queried again.
TEST_P(DIRegKeyInfoClassTest, ReadsTheWholeClassText) {
    std::string className;
    for (unsigned i = 0; i < GetParam(); ++i)
        className += char('a' + i % 26);
    MakeSubkey("classy", className.c_str());
    MakeSubkey("classy\\child");
    HKEY classy = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(Raw(), "classy", 0, KEY_READ, &classy));
    const DIRegKeyInfo info(classy);
    RegCloseKey(classy);
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(RWCString(className.c_str()), info.Class());
    EXPECT_EQ(1ul, info.Subkeys());
    EXPECT_EQ(5ul, info.LongestSubkeyNameLength());
}

INSTANTIATE_TEST_SUITE_P(Lengths, DIRegKeyInfoClassTest, testing::Values(1u, 32u, 33u, 200u),
                         ditest::CaseName());

TEST_F(DIRegKeyInfoTest, FailedQueryAndItsCopies) {
    HKEY doomed = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(Raw(), "doomed", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &doomed, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(Raw(), "doomed"));
    const DIRegKeyInfo failed(doomed);
    RegCloseKey(doomed);
    EXPECT_EQ(1, failed.ErrorState());
    EXPECT_STREQ("No permission to access the supplied registry key", failed.Explanation());
    EXPECT_EQ(0ul, failed.LongestSubkeyNameLength());

    const DIRegKeyInfo copy(failed);
    DIRegKeyInfo assigned(Raw());
    assigned = failed;
    for (const DIRegKeyInfo* info : {&copy, static_cast<const DIRegKeyInfo*>(&assigned)}) {
        EXPECT_EQ(1, info->ErrorState());
        EXPECT_STREQ("No permission to access the supplied registry key", info->Explanation());
    }
}

// ---- Enumeration ------------------------------------------------------------

class DIRegKeyEnumerationTest : public ditest::RegistryTest {};

TEST_F(DIRegKeyEnumerationTest, ValuesByIndexUntilNoMore) {
    PutRaw("first", REG_BINARY, "12");
    PutRaw("second-with-a-long-name", REG_BINARY, "1234");
    DIRegKey key = Key();
    std::string seen;
    unsigned long index = 0;
    for (;; ++index) {
        RWCString name;
        char buffer[8];
        unsigned long size = sizeof buffer, type = REG_NONE;
        if (!key.Read(index, name, buffer, size, type, DIRegKey::any_size))
            break;
        EXPECT_EQ(static_cast<unsigned long>(REG_BINARY), type);
        seen += name.std() + "=" + std::string(buffer, size) + ";";
    }
    EXPECT_EQ(2ul, index);
    EXPECT_EQ(3, key.ErrorState());
    EXPECT_STREQ("there is no more data left to read", key.Explanation());
    EXPECT_EQ("first=12;second-with-a-long-name=1234;", seen);
}

TEST_F(DIRegKeyEnumerationTest, ValueOfAnotherSizeWithExactSize) {
    PutRaw("v", REG_BINARY, "12");
    DIRegKey key = Key();
    RWCString name;
    char buffer[4];
    unsigned long size = sizeof buffer, type = REG_NONE;
    EXPECT_EQ(0, key.Read(0ul, name, buffer, size, type, DIRegKey::exact_size));
    EXPECT_EQ(1, key.ErrorState());
    EXPECT_EQ(2ul, size);
}

TEST_F(DIRegKeyEnumerationTest, SubkeysByIndexWithClassAndTime) {
    MakeSubkey("alpha", "a class text longer than thirty-two characters");
    MakeSubkey("b");
    DIRegKey key = Key();
    std::string seen;
    unsigned long index = 0;
    for (;; ++index) {
        RWCString name, className;
        FILETIME written = {0, 0};
        if (!key.Read(index, name, className, written))
            break;
        EXPECT_NE(0u, written.dwLowDateTime | written.dwHighDateTime);
        seen += name.std() + "(" + className.std() + ");";
    }
    EXPECT_EQ(2ul, index);
    EXPECT_EQ(3, key.ErrorState());
    EXPECT_EQ("alpha(a class text longer than thirty-two characters);b();", seen);
}

// Every subkey of key by index, as "name(class);", until the first failure.
std::string SubkeysOf(DIRegKey& key) {
    std::string seen;
    for (unsigned long index = 0;; ++index) {
        RWCString name, className;
        FILETIME written = {0, 0};
        if (!key.Read(index, name, className, written))
            return seen;
        seen += name.std() + "(" + className.std() + ");";
    }
}

// Every value name of key by index, as "name;", until the first failure.
std::string ValueNamesOf(DIRegKey& key) {
    std::string seen;
    for (unsigned long index = 0;; ++index) {
        RWCString name;
        unsigned long size = 0, type = REG_NONE;
        if (!key.Read(index, name, nullptr, size, type, DIRegKey::any_size))
            return seen;
        seen += name.std() + ";";
    }
}

// The buffers start at the lengths the key information reports, which the
// Windows 95 family takes one less than Wine's figures: the name with the
// longest length, and a class of 32 characters, must still be read whole.
TEST_F(DIRegKeyEnumerationTest, SubkeyWithTheLongestNameAndALongClass) {
    MakeSubkey("b");
    MakeSubkey("seven77");
    DIRegKey key = Key();
    EXPECT_EQ("b();seven77();", SubkeysOf(key));
    EXPECT_EQ(3, key.ErrorState()) << key.Explanation();

    const std::string class32(32, 'c');
    MakeSubkey("one");
    MakeSubkey("one\\only", class32.c_str());
    DIRegKey one(key, "one", KEY_READ);
    EXPECT_EQ("only(" + class32 + ");", SubkeysOf(one));
    EXPECT_EQ(3, one.ErrorState()) << one.Explanation();
}

// Names and class texts longer than a first buffer, and as long as the
// system allows (255 characters for a key name).
TEST_F(DIRegKeyEnumerationTest, LongNamesAndClasses) {
    const std::string longest(255, 'k'), longClass(700, 'c'), valueName(2000, 'v');
    MakeSubkey(longest, longClass.c_str());
    PutRaw(valueName.c_str(), REG_BINARY, "1");
    DIRegKey key = Key();
    EXPECT_EQ(longest + "(" + longClass + ");", SubkeysOf(key));
    EXPECT_EQ(valueName + ";", ValueNamesOf(key));
}

// The sizes an enumeration began with are only where its buffers start:
// items that grew longer since are read whole.
TEST_F(DIRegKeyEnumerationTest, ItemsLongerThanWhenTheEnumerationBeganComeWhole) {
    MakeSubkey("a");
    PutRaw("a", REG_BINARY, "1");
    DIRegKey key = Key();
    RWCString name, className;
    FILETIME written;
    char data[8];
    unsigned long size = sizeof data, type = REG_NONE;
    ASSERT_EQ(1, key.Read(0ul, name, className, written));
    ASSERT_EQ(1, key.Read(0ul, name, data, size, type, DIRegKey::any_size));

    const std::string longClass(700, 'c'), longName(2000, 'v');
    MakeSubkey("b", longClass.c_str());
    PutRaw(longName.c_str(), REG_BINARY, "2");
    ASSERT_EQ(1, key.Read(1ul, name, className, written));
    EXPECT_EQ(RWCString("b"), name);
    EXPECT_EQ(RWCString(longClass.c_str()), className);
    size = sizeof data;
    ASSERT_EQ(1, key.Read(1ul, name, data, size, type, DIRegKey::any_size));
    EXPECT_EQ(RWCString(longName.c_str()), name);
}

int g_infoQueries = 0;
const ditest::RegistryImportPatch<decltype(&RegQueryInfoKeyA)>* g_infoPatch = nullptr;

LONG WINAPI CountedQueryInfo(HKEY key, LPSTR cls, LPDWORD clsSize, LPDWORD reserved,
                             LPDWORD subkeys, LPDWORD subkeyName, LPDWORD subkeyClass,
                             LPDWORD values, LPDWORD valueName, LPDWORD data, LPDWORD security,
                             PFILETIME written) {
    ++g_infoQueries;
    return g_infoPatch->Real()(key, cls, clsSize, reserved, subkeys, subkeyName, subkeyClass,
                               values, valueName, data, security, written);
}

// An enumeration asks the key's information when it begins (index 0), and
// again only when the object holds another key since.
TEST_F(DIRegKeyEnumerationTest, TheKeysInformationIsAskedOncePerEnumeration) {
    for (const char* item : {"one", "two", "three"}) {
        MakeSubkey(item, "a class");
        PutRaw(item, REG_BINARY, "1");
    }
    DIRegKey key = Key();
    const ditest::RegistryImportPatch<decltype(&RegQueryInfoKeyA)> patch("RegQueryInfoKeyA",
                                                                         &CountedQueryInfo);
    ASSERT_TRUE(patch.Installed());
    g_infoPatch = &patch;
    g_infoQueries = 0;
    EXPECT_EQ("one(a class);three(a class);two(a class);", SubkeysOf(key));
    EXPECT_EQ(1, g_infoQueries);
    EXPECT_EQ("one;three;two;", ValueNamesOf(key));
    EXPECT_EQ(2, g_infoQueries);

    // A copy shares the key, and the sizes with it; a key opened anew asks.
    DIRegKey copy(key);
    RWCString name, className;
    FILETIME written;
    EXPECT_EQ(1, copy.Read(2ul, name, className, written));
    EXPECT_EQ(2, g_infoQueries);
    EXPECT_EQ(1, key.Open(ditest::KeyAccess::KeyOf(copy), "one", KEY_READ));
    EXPECT_EQ(0, key.Read(1ul, name, className, written));
    EXPECT_EQ(3, key.ErrorState());
    EXPECT_EQ(3, g_infoQueries);
    g_infoPatch = nullptr;
}

// When the key's information cannot be read (here the query fails as
// di.dll sees it), the buffers start at the system's longest names.
LONG WINAPI FailingQueryInfo(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                             LPDWORD, LPDWORD, LPDWORD, PFILETIME) {
    return ERROR_ACCESS_DENIED;
}

TEST_F(DIRegKeyEnumerationTest, KeyWhoseInformationCannotBeRead) {
    MakeSubkey("seven77", "a class");
    MakeSubkey("b");
    PutRaw("value-name", REG_BINARY, "1234");
    DIRegKey key = Key();
    const ditest::RegistryImportPatch<decltype(&RegQueryInfoKeyA)> patch("RegQueryInfoKeyA",
                                                                         &FailingQueryInfo);
    ASSERT_TRUE(patch.Installed());
    ASSERT_NE(0, DIRegKeyInfo(ditest::KeyAccess::KeyOf(key)).ErrorState());
    EXPECT_EQ("b();seven77(a class);", SubkeysOf(key));
    EXPECT_EQ(3, key.ErrorState()) << key.Explanation();
    EXPECT_EQ("value-name;", ValueNamesOf(key));
    EXPECT_EQ(3, key.ErrorState()) << key.Explanation();
}

// A value whose data does not fit the caller's buffer fails as a raw read
// does, with the size it needs, however long its name.
TEST_F(DIRegKeyEnumerationTest, DataLargerThanTheBufferIsNotANameToGrow) {
    const std::string name(600, 'n');
    PutRaw(name.c_str(), REG_BINARY, "123456");
    DIRegKey key = Key();
    RWCString read("kept");
    char buffer[4];
    unsigned long size = sizeof buffer, type = REG_NONE;
    EXPECT_EQ(0, key.Read(0ul, read, buffer, size, type, DIRegKey::any_size));
    EXPECT_EQ(1, key.ErrorState());
    EXPECT_EQ(6ul, size);
    size = 8;
    char larger[8];
    EXPECT_EQ(1, key.Read(0ul, read, larger, size, type, DIRegKey::any_size));
    EXPECT_EQ(RWCString(name.c_str()), read);
    EXPECT_EQ("123456", std::string(larger, size));
}

TEST(DIRegKeyEnumerationNoKeyTest, RefusesAtOnce) {
    DIRegKey key;
    RWCString name("kept"), className;
    FILETIME written = {1, 2};
    unsigned long size = 0, type = 5;
    EXPECT_EQ(0, key.Read(0ul, name, nullptr, size, type, DIRegKey::any_size));
    EXPECT_EQ(0, key.Read(0ul, name, className, written));
    EXPECT_EQ(4, key.ErrorState());
    EXPECT_EQ(RWCString("kept"), name);
    EXPECT_EQ(5ul, type);
}

} // namespace
