#include "di/DIRegKeyInfo.h"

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
