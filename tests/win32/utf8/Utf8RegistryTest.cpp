// Registry names, values and class texts that are not ASCII, through
// DIRegKey and DIRegKeyInfo, checked against what the "W" calls see.
#include "support/RegistryTest.h"
#include "support/Utf8Text.h"

#include "di/DIRegKey.h"
#include "di/DIRegKeyInfo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class Utf8RegistryTest : public ditest::RegistryTest {
protected:
    /// Makes subkey below the test's key through the "W" call.
    void MakeWideSubkey(const std::string& subkey, const std::string& className = "") {
        std::wstring wideClass = ditest::Wide(className);
        HKEY made = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(Raw(), ditest::Wide(subkey).c_str(), 0,
                                                 className.empty() ? nullptr : &wideClass[0], 0,
                                                 KEY_ALL_ACCESS, nullptr, &made, nullptr));
        RegCloseKey(made);
    }
    /// 1 when subkey (UTF-8) exists below the test's key, asked through "W".
    bool HasWideSubkey(const std::string& subkey) const {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(Raw(), ditest::Wide(subkey).c_str(), 0, KEY_READ, &opened) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(opened);
        return true;
    }
    /// The names of key's subkeys as DIRegKey enumerates them; fails the
    /// test when enumeration stops with an error instead of "no more items".
    static std::vector<std::string> Subkeys(DIRegKey& key) {
        std::vector<std::string> names;
        RWCString name, className;
        FILETIME written;
        for (unsigned long i = 0; key.Read(i, name, className, written); ++i)
            names.emplace_back(name.data(), name.length());
        EXPECT_EQ(3, key.ErrorState()) << "enumeration ended in error state " << key.ErrorState();
        return names;
    }
};

TEST_F(Utf8RegistryTest, CreatedKeyIsNamedByTheCharactersMeant) {
    DIRegKey key = Key();
    const DIRegKey made = key.Create("Grüß日", KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, key.ErrorState());
    ASSERT_EQ(0, made.ErrorState());
    EXPECT_TRUE(HasWideSubkey("Grüß日"));
    const DIRegKey opened(key, "Grüß日", KEY_READ);
    EXPECT_EQ(0, opened.ErrorState());
}

TEST_F(Utf8RegistryTest, CreatedKeyEnumeratesBackByteForByte) {
    DIRegKey key = Key();
    const DIRegKey made = key.Create("Grüß日", KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, made.ErrorState());
    EXPECT_EQ(std::vector<std::string>{"Grüß日"}, Subkeys(key));
}

struct NameCase {
    const char* what;
    std::string name;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

class Utf8SubkeyNameTest : public Utf8RegistryTest, public testing::WithParamInterface<NameCase> {};

TEST_P(Utf8SubkeyNameTest, Enumerates) {
    const NameCase& c = GetParam();
    MakeWideSubkey(c.name);
    DIRegKey key = Key();
    EXPECT_EQ(std::vector<std::string>{c.name}, Subkeys(key)) << c.what;
}

TEST_P(Utf8SubkeyNameTest, Opens) {
    const NameCase& c = GetParam();
    MakeWideSubkey(c.name);
    const DIRegKey opened(Key(), c.name.c_str(), KEY_READ);
    EXPECT_EQ(0, opened.ErrorState()) << c.what;
}

std::string NameCaseName(const testing::TestParamInfo<NameCase>& info) {
    return info.index == 0 ? "FourScripts" : "Longest255Cjk";
}

INSTANTIATE_TEST_SUITE_P(Names, Utf8SubkeyNameTest,
                         testing::Values(NameCase{"four scripts", "Grüß 日本 Ωλ ж"},
                                         NameCase{"longest name: 255 units of CJK",
                                                  ditest::Repeat("日", 255)}),
                         NameCaseName);

// A value name, its text, a subkey name and the subkey's class text in each
// of four scripts go through write, read, enumeration and key information.
class Utf8ScriptTest : public Utf8RegistryTest, public testing::WithParamInterface<const char*> {
protected:
    std::string Text() const { return GetParam(); }
    std::string ValueName() const { return "Name " + Text(); }
    std::string Value() const { return "Wert " + Text(); }
    std::string Subkey() const { return "Key " + Text(); }
    std::string ClassName() const { return "Class " + Text(); }
};

TEST_P(Utf8ScriptTest, ValueWritesAndReadsBack) {
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write(ValueName().c_str(), Value().c_str(), 0));
    // stored as the characters meant
    wchar_t stored[256] = {};
    DWORD size = sizeof stored;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(Raw(), nullptr, ditest::Wide(ValueName()).c_str(),
                                          RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_EQ(ditest::Wide(Value()), stored);
    RWCString back;
    EXPECT_EQ(1, key.Read(ValueName().c_str(), back, DIRegKey::no_expand));
    EXPECT_EQ(Value(), back.data());
    const DIRegKeyInfo info(ditest::KeyAccess::KeyOf(key));
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(1u, info.Values());
}

TEST_P(Utf8ScriptTest, ValueEnumerates) {
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write(ValueName().c_str(), Value().c_str(), 0));
    RWCString name;
    char data[256] = {};
    unsigned long length = sizeof data, type = 0;
    EXPECT_EQ(1, key.Read(0ul, name, data, length, type, DIRegKey::any_size))
        << "state " << key.ErrorState();
    EXPECT_EQ(ValueName(), name.data());
    EXPECT_EQ(static_cast<unsigned long>(REG_SZ), type);
    EXPECT_EQ(Value(), std::string(data, length ? length - 1 : 0));
}

TEST_P(Utf8ScriptTest, SubkeyAndClassAreStoredAndReported) {
    DIRegKey key = Key();
    const DIRegKey made =
        key.Create(Subkey().c_str(), KEY_ALL_ACCESS, ClassName().c_str(), nullptr);
    ASSERT_EQ(0, made.ErrorState());
    EXPECT_TRUE(HasWideSubkey(Subkey()));
    wchar_t wideClass[256] = {};
    DWORD classLength = 256;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(ditest::KeyAccess::KeyOf(made), wideClass,
                                              &classLength, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ditest::Wide(ClassName()), wideClass);
    // the key's own information
    const DIRegKeyInfo info(ditest::KeyAccess::KeyOf(made));
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(ClassName(), info.Class().data());
    const DIRegKeyInfo parent(ditest::KeyAccess::KeyOf(key));
    EXPECT_EQ(0, parent.ErrorState());
    EXPECT_EQ(1u, parent.Subkeys());
}

TEST_P(Utf8ScriptTest, SubkeyEnumeratesWithItsClass) {
    DIRegKey key = Key();
    const DIRegKey made =
        key.Create(Subkey().c_str(), KEY_ALL_ACCESS, ClassName().c_str(), nullptr);
    ASSERT_EQ(0, made.ErrorState());
    RWCString name, className;
    FILETIME written;
    EXPECT_EQ(1, key.Read(0ul, name, className, written)) << "state " << key.ErrorState();
    EXPECT_EQ(Subkey(), name.data());
    EXPECT_EQ(ClassName(), className.data());
}

TEST_F(Utf8RegistryTest, LongTextStoredThroughTheWideCallReadsWhole) {
    // 300 CJK characters: 602 bytes stored, 901 bytes of UTF-8 with the NUL
    const std::wstring wide = ditest::Wide(ditest::Repeat("日", 300));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(Raw(), L"Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                             static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))));
    RWCString text;
    EXPECT_EQ(1, Key().Read("Long", text, DIRegKey::no_expand));
    EXPECT_EQ(ditest::Repeat("日", 300), text.data());
}

TEST_F(Utf8RegistryTest, LongClassTextIsReportedAndEnumeratedWhole) {
    // 200 CJK characters: 200 UTF-16 units, 600 bytes of UTF-8
    const std::string className = ditest::Repeat("日", 200);
    DIRegKey key = Key();
    const DIRegKey made = key.Create("Lang", KEY_ALL_ACCESS, className.c_str(), nullptr);
    ASSERT_EQ(0, made.ErrorState());
    const DIRegKeyInfo info(ditest::KeyAccess::KeyOf(made));
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(className, info.Class().data());
    // and enumerated from its parent
    RWCString name, enumerated;
    FILETIME written;
    EXPECT_EQ(1, key.Read(0ul, name, enumerated, written)) << "state " << key.ErrorState();
    EXPECT_EQ(className, enumerated.data());
}

TEST_F(Utf8RegistryTest, ListOfFourScriptsRoundTrips) {
    RWTValOrderedVector<RWCString> items;
    for (const char* text : {ditest::kLatin, ditest::kCjk, ditest::kGreek, ditest::kCyrillic})
        items.append(text);
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write("Liste", items));
    // stored as the characters meant, each with its NUL, then one more
    wchar_t stored[128] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(Raw(), nullptr, L"Liste", RRF_RT_REG_MULTI_SZ, nullptr, stored, &size));
    const std::wstring expected =
        ditest::Wide(std::string(ditest::kLatin) + '\0' + ditest::kCjk + '\0' + ditest::kGreek +
                     '\0' + ditest::kCyrillic + '\0' + '\0');
    EXPECT_EQ(expected, std::wstring(stored, size / sizeof(wchar_t)));
    RWTValOrderedVector<RWCString> back;
    EXPECT_EQ(1, key.Read("Liste", back));
    ASSERT_EQ(4u, back.entries());
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(items[i], back[i]) << "item " << i;
}

TEST_F(Utf8RegistryTest, ExpandableTextExpands) {
    ASSERT_TRUE(SetEnvironmentVariableA("DI_Ü", "wert 日"));
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write("Pfad", "Grüß %DI_Ü%\\ж", 1));
    RWCString stored, expanded;
    EXPECT_EQ(1, key.Read("Pfad", stored, DIRegKey::no_expand));
    EXPECT_EQ(1, key.Read("Pfad", expanded, DIRegKey::expand));
    SetEnvironmentVariableA("DI_Ü", nullptr);
    EXPECT_EQ(std::string("Grüß %DI_Ü%\\ж"), stored.data());
    EXPECT_EQ(std::string("Grüß wert 日\\ж"), expanded.data());
}

const char* const kScripts[] = {ditest::kLatin, ditest::kCjk, ditest::kGreek, ditest::kCyrillic};

std::string ScriptName(const testing::TestParamInfo<const char*>& info) {
    static const char* const names[] = {"Latin", "Cjk", "Greek", "Cyrillic"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Scripts, Utf8ScriptTest, testing::ValuesIn(kScripts), ScriptName);

} // namespace
