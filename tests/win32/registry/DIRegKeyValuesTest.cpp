#include "di/DIRegKey.h"

#include "registry/RegistryImportPatch.h"
#include "support/RegistryTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::string;

class DIRegKeyValuesTest : public ditest::RegistryKeyTest {};

// ---- What the typed writes store, byte for byte ----------------------------

struct WriteCase {
    const char* what;
    std::function<int(DIRegKey&)> write;
    DWORD type;
    Bytes bytes;
};

RWTValOrderedVector<RWCString> List(std::initializer_list<const char*> items) {
    RWTValOrderedVector<RWCString> list;
    for (const char* item : items)
        list.append(item);
    return list;
}

const WriteCase kWriteCases[] = {
    {"number", [](DIRegKey& k) { return k.Write("v", 0x01020304ul); }, REG_DWORD,
     Bytes("\x04\x03\x02\x01", 4)},
    {"truth value keeps the int", [](DIRegKey& k) { return k.Write("v", 5); }, REG_BINARY,
     Bytes("\x05\0\0\0", 4)},
    {"text", [](DIRegKey& k) { return k.Write("v", RWCString("abc"), 0); }, REG_SZ,
     Bytes("abc\0", 4)},
    {"expandable text", [](DIRegKey& k) { return k.Write("v", RWCString("%X%"), 1); },
     REG_EXPAND_SZ, Bytes("%X%\0", 4)},
    {"list",
     [](DIRegKey& k) {
         return k.Write("v", List({"a", "b"}));
     },
     REG_MULTI_SZ, Bytes("a\0b\0\0", 5)},
    {"empty list", [](DIRegKey& k) { return k.Write("v", List({})); }, REG_MULTI_SZ,
     Bytes("\0", 1)},
    {"raw, any type", [](DIRegKey& k) { return k.Write("v", "xyz", 3, 0x77); }, 0x77,
     Bytes("xyz", 3)},
};

class DIRegKeyWriteTest : public DIRegKeyValuesTest,
                          public testing::WithParamInterface<WriteCase> {};

TEST_P(DIRegKeyWriteTest, StoresTheFormat) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(1, c.write(key_));
    EXPECT_EQ(0, key_.ErrorState());
    const ditest::RawValue stored = GetRaw("v");
    ASSERT_EQ(ERROR_SUCCESS, stored.status);
    EXPECT_EQ(c.type, stored.type);
    EXPECT_EQ(c.bytes, stored.bytes);
}

INSTANTIATE_TEST_SUITE_P(Formats, DIRegKeyWriteTest, testing::ValuesIn(kWriteCases),
                         ditest::CaseName());

// ---- What the typed reads make of stored data ------------------------------

enum class Reader { number, truth, text, text_no_expand, list };

struct ReadCase {
    const char* what;
    DWORD type;
    Bytes stored;
    Reader reader;
    int result;
    int state;
    std::string value; // the number or truth value in decimal, the text, or the items joined by |
};

const ReadCase kReadCases[] = {
    {"number", REG_DWORD, Bytes("\x2a\0\0\0", 4), Reader::number, 1, 0, "42"},
    {"number of another type leaves the caller's number", REG_BINARY, Bytes("\x2a\0\0\0", 4),
     Reader::number, 0, 0, "7"},
    {"number too short", REG_DWORD, Bytes("\x2a\0", 2), Reader::number, 0, 1, "untouched"},
    {"truth value 5", REG_BINARY, Bytes("\x05\0\0\0", 4), Reader::truth, 1, 0, "1"},
    {"truth value 0", REG_BINARY, Bytes("\0\0\0\0", 4), Reader::truth, 1, 0, "0"},
    {"one-byte 0x10: low four bits only", REG_BINARY, Bytes("\x10", 1), Reader::truth, 1, 0, "0"},
    {"one-byte 0x01", REG_BINARY, Bytes("\x01", 1), Reader::truth, 1, 0, "1"},
    {"truth value of no bytes", REG_BINARY, Bytes(), Reader::truth, 0, 0, "untouched"},
    {"truth value of another type", REG_DWORD, Bytes("\x01\0\0\0", 4), Reader::truth, 0, 0,
     "untouched"},
    {"truth value too long", REG_BINARY, Bytes("123456", 6), Reader::truth, 0, 1, "untouched"},
    {"text", REG_SZ, Bytes("abc\0", 4), Reader::text, 1, 0, "abc"},
    {"text without its NUL", REG_SZ, Bytes("abc", 3), Reader::text, 1, 0, "abc"},
    {"empty text", REG_SZ, Bytes(), Reader::text, 1, 0, ""},
    {"expanded", REG_EXPAND_SZ, Bytes("<%DI_REG_TEST%>\0", 16), Reader::text, 1, 0, "<set>"},
    {"not expanded", REG_EXPAND_SZ, Bytes("<%DI_REG_TEST%>\0", 16), Reader::text_no_expand, 1, 0,
     "<%DI_REG_TEST%>"},
    {"list as text", REG_MULTI_SZ, Bytes("a\0b\0\0", 5), Reader::text, 0, 0, Bytes("a\0b\0", 4)},
    {"text of another type", REG_DWORD, Bytes("\x01\0\0\0", 4), Reader::text, 0, 0, "untouched"},
    {"list", REG_MULTI_SZ, Bytes("a\0b\0\0", 5), Reader::list, 1, 0, "a|b"},
    {"list without final NULs", REG_MULTI_SZ, Bytes("a\0b", 3), Reader::list, 1, 0, "a|b"},
    {"single NUL: empty list", REG_MULTI_SZ, Bytes("\0", 1), Reader::list, 1, 0, ""},
    {"empty item ends the list", REG_MULTI_SZ, Bytes("a\0\0b\0\0", 6), Reader::list, 1, 0, "a"},
    {"list of another type", REG_SZ, Bytes("a\0", 2), Reader::list, 0, 0, "untouched"},
};

class DIRegKeyReadTest : public DIRegKeyValuesTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(DIRegKeyReadTest, ReadsTheStoredData) {
    const ReadCase& c = GetParam();
    PutRaw("v", c.type, c.stored);
    const ditest::RawValue stored = GetRaw("v");
    ASSERT_EQ(ERROR_SUCCESS, stored.status);
    ASSERT_EQ(c.stored, stored.bytes) << "stored as written";
    SetEnvironmentVariableA("DI_REG_TEST", "set");
    int result = -1;
    std::string value = "untouched";
    switch (c.reader) {
    case Reader::number: {
        unsigned long number = 7; // what a failed read leaves
        result = key_.Read("v", number);
        if (key_.ErrorState() == 0)
            value = std::to_string(number);
        break;
    }
    case Reader::truth: {
        int truth = 0x7FFFFF00; // upper bytes that shorter data must not decide
        result = key_.Read("v", truth);
        if (result)
            value = std::to_string(truth);
        break;
    }
    case Reader::text:
    case Reader::text_no_expand: {
        RWCString text("untouched");
        result =
            key_.Read("v", text, c.reader == Reader::text ? DIRegKey::expand : DIRegKey::no_expand);
        value.assign(text.data(), text.length());
        break;
    }
    case Reader::list: {
        RWTValOrderedVector<RWCString> items = List({"untouched"});
        result = key_.Read("v", items);
        value.clear();
        for (unsigned i = 0; i < items.entries(); ++i)
            value += (i ? "|" : "") + items[i].std();
        break;
    }
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.state, key_.ErrorState());
    EXPECT_EQ(c.value, value);
}

INSTANTIATE_TEST_SUITE_P(Stored, DIRegKeyReadTest, testing::ValuesIn(kReadCases),
                         ditest::CaseName());

// ---- Raw reads and their size rules -----------------------------------------

struct RawCase {
    const char* what;
    Bytes stored;
    unsigned long bufferSize;
    DIRegKey::buffer_size mode;
    int result;
    int state;
    unsigned long sizeAfter;
};

const RawCase kRawCases[] = {
    {"exact fit", Bytes("abcd", 4), 4, DIRegKey::exact_size, 1, 0, 4},
    {"shorter, exact size asked", Bytes("ab", 2), 4, DIRegKey::exact_size, 0, 1, 2},
    {"shorter, any size", Bytes("ab", 2), 4, DIRegKey::any_size, 1, 0, 2},
    {"longer than the buffer", Bytes("abcdef", 6), 4, DIRegKey::any_size, 0, 1, 6},
};

class DIRegKeyRawTest : public DIRegKeyValuesTest, public testing::WithParamInterface<RawCase> {};

TEST_P(DIRegKeyRawTest, ReportsSizeAndType) {
    const RawCase& c = GetParam();
    PutRaw("v", REG_BINARY, c.stored);
    char buffer[8] = {};
    unsigned long size = c.bufferSize, type = REG_NONE;
    EXPECT_EQ(c.result, key_.Read("v", buffer, size, type, c.mode));
    EXPECT_EQ(c.state, key_.ErrorState());
    EXPECT_EQ(c.sizeAfter, size);
    EXPECT_EQ(static_cast<unsigned long>(REG_BINARY), type);
    if (c.state == 1) {
        EXPECT_STREQ(
            "the requested data isn't the same size as, or won't fit in, the buffer provided",
            key_.Explanation());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DIRegKeyRawTest, testing::ValuesIn(kRawCases), ditest::CaseName());

TEST_F(DIRegKeyValuesTest, NullBufferAsksForSizeAndType) {
    PutRaw("v", REG_SZ, Bytes("hello\0", 6));
    unsigned long size = 0, type = REG_NONE;
    EXPECT_EQ(1, key_.Read("v", nullptr, size, type, DIRegKey::any_size));
    EXPECT_EQ(6ul, size);
    EXPECT_EQ(static_cast<unsigned long>(REG_SZ), type);
}

TEST_F(DIRegKeyValuesTest, DefaultValueAndDeleteValue) {
    EXPECT_EQ(1, key_.Write("", RWCString("default"), 0));
    EXPECT_EQ(Bytes("default\0", 8), GetRaw("").bytes);
    EXPECT_EQ(1, key_.DeleteValue(""));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetRaw("").status);
    EXPECT_EQ(0, key_.DeleteValue(""));
    EXPECT_EQ(3, key_.ErrorState());
    EXPECT_STREQ("the value does not exist", key_.Explanation());
}

// ---- A value too large for memory ---------------------------------------------

// di.dll's query of the value named "huge" reports a text of almost 4 GiB,
// more than can be allocated; every other query is the system's own.
decltype(&RegQueryValueExA) s_realQuery = nullptr;

LONG WINAPI HugeValueQuery(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                           LPDWORD size) {
    if (!name || std::string(name) != "huge")
        return s_realQuery(key, name, reserved, type, data, size);
    if (type)
        *type = REG_MULTI_SZ;
    const DWORD needed = 0xFFFFFFF0u;
    const bool fits = !data || (size && *size >= needed);
    if (size)
        *size = needed;
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

TEST_F(DIRegKeyValuesTest, TextAndListTooLargeForMemoryFailWithoutThrowing) {
    const ditest::RegistryImportPatch<decltype(&RegQueryValueExA)> patch("RegQueryValueExA",
                                                                         &HugeValueQuery);
    ASSERT_TRUE(patch.Installed());
    s_realQuery = patch.Real();
    RWCString text("untouched");
    EXPECT_EQ(0, key_.Read("huge", text, DIRegKey::no_expand));
    EXPECT_EQ(1, key_.ErrorState()) << "text";
    EXPECT_EQ(RWCString("untouched"), text);
    RWTValOrderedVector<RWCString> items = List({"untouched"});
    EXPECT_EQ(0, key_.Read("huge", items));
    EXPECT_EQ(1, key_.ErrorState()) << "list";
    ASSERT_EQ(1u, items.entries());
    EXPECT_EQ(RWCString("untouched"), items[0]);
}

// ---- Keys that hold nothing ----------------------------------------------------

TEST(DIRegKeyNoKeyTest, ReadsAndWritesRefuseAtOnce) {
    DIRegKey key;
    unsigned long number = 9, size = 4, type = 77;
    RWCString text("kept");
    char buffer[4];
    EXPECT_EQ(0, key.Read("v", number));
    EXPECT_EQ(0, key.Read("v", text, DIRegKey::expand));
    EXPECT_EQ(0, key.Read("v", buffer, size, type, DIRegKey::any_size));
    EXPECT_EQ(0, key.Write("v", 1ul));
    EXPECT_EQ(0, key.Write("v", RWCString("x"), 0));
    EXPECT_EQ(9ul, number);
    EXPECT_EQ(4ul, size);
    EXPECT_EQ(77ul, type);
    EXPECT_EQ(RWCString("kept"), text);
    EXPECT_EQ(4, key.ErrorState());
    EXPECT_STREQ("the key is invalid", key.Explanation());
    EXPECT_EQ(0, key.DeleteValue("v"));
    EXPECT_EQ(4, key.ErrorState());
}

// ---- The error-state table, reached through real registry statuses ------------

struct StatusCase {
    const char* what;
    std::function<int(DIRegKey& key, ditest::RegistryTest& test, HKEY raw)> operation;
    int state;
    const char* explanation;
};

class DIRegKeyStatusTest : public DIRegKeyValuesTest,
                           public testing::WithParamInterface<StatusCase> {};

const StatusCase kStatusCases[] = {
    {"success", [](DIRegKey& k, ditest::RegistryTest&, HKEY) { return k.Write("v", 1ul); }, 0,
     nullptr},
    {"missing value",
     [](DIRegKey& k, ditest::RegistryTest&, HKEY) {
         unsigned long v;
         return k.Read("missing", v);
     },
     3, "the value does not exist"},
    {"write through a read-only key",
     [](DIRegKey& k, ditest::RegistryTest&, HKEY) {
         k = k.Open("", KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
         return k.Write("v", 1ul);
     },
     2, "you don't have sufficient access rights for the desired operation"},
    {"past the last value",
     [](DIRegKey& k, ditest::RegistryTest&, HKEY) {
         RWCString name;
         unsigned long size = 0, type;
         return k.Read(0ul, name, nullptr, size, type, DIRegKey::any_size);
     },
     3, "there is no more data left to read"},
    {"key deleted underneath",
     [](DIRegKey& k, ditest::RegistryTest&, HKEY raw) {
         HKEY made;
         RegCreateKeyExA(raw, "doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
         RegCloseKey(made);
         k = k.Open("doomed", KEY_ALL_ACCESS);
         RegDeleteKeyA(raw, "doomed");
         return k.Write("v", 1ul);
     },
     3, "the key has been deleted"},
    {"status the table does not know",
     [](DIRegKey& k, ditest::RegistryTest&, HKEY) {
         return k.Write("v", nullptr, 10, REG_BINARY); // ERROR_NOACCESS
     },
     5, "Unrecognized registry API error code"},
};

TEST_P(DIRegKeyStatusTest, RecordsTheStatus) {
    const StatusCase& c = GetParam();
    const int result = c.operation(key_, *this, Raw());
    EXPECT_EQ(c.state == 0 ? 1 : 0, result);
    EXPECT_EQ(c.state, key_.ErrorState());
    EXPECT_STREQ(c.explanation, key_.Explanation());
}

INSTANTIATE_TEST_SUITE_P(Statuses, DIRegKeyStatusTest, testing::ValuesIn(kStatusCases),
                         ditest::CaseName());

TEST_F(DIRegKeyValuesTest, FatalStateStopsValueOperations) {
    ASSERT_EQ(0, key_.Write("v", nullptr, 10, REG_BINARY));
    ASSERT_EQ(5, key_.ErrorState());
    EXPECT_EQ(0, key_.Write("w", 1ul)); // refused without a call
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetRaw("w").status);
    EXPECT_EQ(5, key_.ErrorState());
}

} // namespace
