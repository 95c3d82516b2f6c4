// Test support for the registry: each test gets a key of its own,
// HKEY_CURRENT_USER\Software\DITest\<suite>.<test>-<process id>, made fresh
// before the test and deleted with everything below it afterwards. The raw
// helpers read and write through the Win32 API directly, so that tests see
// exactly what the library stored.
#pragma once

#include "di/DIRegKey.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace ditest {

/// Reaches the protected members of DIRegKey.
class KeyAccess : public DIRegKey {
public:
    explicit KeyAccess(HKEY root) : DIRegKey(root) {}
    explicit KeyAccess(const DIRegKey& key) : DIRegKey(key) {}
    using DIRegKey::Key;
    /// The handle key holds.
    static HKEY KeyOf(const DIRegKey& key) { return KeyAccess(key).Key(); }
};

/// One stored value as the registry reports it.
struct RawValue {
    LONG status = ERROR_SUCCESS;
    DWORD type = REG_NONE;
    std::string bytes;
};

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::string("Software\\DITest\\") + test->test_suite_name() + "." + test->name() +
                "-" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &raw_, nullptr));
    }
    void TearDown() override {
        if (raw_)
            RegCloseKey(raw_);
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }

    /// The test's key below HKEY_CURRENT_USER, as a path.
    const std::string& Path() const { return path_; }
    /// The test's key, opened with full access by the fixture.
    HKEY Raw() const { return raw_; }
    /// The test's key opened through the library with full access.
    DIRegKey Key() const {
        return DIRegKey(DIRegKey::CurrentUser(), path_.c_str(), KEY_ALL_ACCESS);
    }

    /// Stores bytes as the given type below the test's key, exactly: they
    /// are written from a buffer whose next byte is not NUL, since the
    /// system counts a NUL that follows a text's last byte in (Wine, as NT,
    /// stores "abc" followed by a NUL as four bytes even when told three).
    /// The Windows 95 family stores a REG_SZ up to its first NUL, whatever
    /// the size given, so a REG_SZ without its final NUL goes through the
    /// native call, as the text's UTF-16 units, which the registry keeps.
    void PutRaw(const char* name, DWORD type, const std::string& bytes) {
        if (type == REG_SZ && (bytes.empty() || bytes.back() != '\0')) {
            PutUnterminatedText(name, bytes);
            return;
        }
        const std::string guarded = bytes + '\xFF';
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(raw_, name, 0, type, reinterpret_cast<const BYTE*>(guarded.data()),
                                 static_cast<DWORD>(bytes.size())));
    }
    /// What is stored under name below the test's key.
    RawValue GetRaw(const char* name) const {
        RawValue value;
        char buffer[1024];
        DWORD size = sizeof buffer;
        value.status = RegQueryValueExA(raw_, name, nullptr, &value.type,
                                        reinterpret_cast<BYTE*>(buffer), &size);
        if (value.status == ERROR_SUCCESS)
            value.bytes.assign(buffer, size);
        return value;
    }
    /// Makes subkey (a path below the test's key), with a class text.
    void MakeSubkey(const std::string& subkey, const char* className = nullptr) {
        HKEY made = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(raw_, subkey.c_str(), 0, const_cast<char*>(className), 0,
                                  KEY_ALL_ACCESS, nullptr, &made, nullptr));
        RegCloseKey(made);
    }
    /// 1 when subkey exists below the test's key.
    bool HasSubkey(const std::string& subkey) const {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(raw_, subkey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        RegCloseKey(opened);
        return true;
    }

private:
    struct NativeText {
        USHORT length;
        USHORT capacity;
        const wchar_t* text;
    };
    using NtSetValueKeyFunction = LONG(WINAPI*)(HANDLE key, const NativeText* name, ULONG index,
                                                ULONG type, const void* data, ULONG size);

    void PutUnterminatedText(const char* name, const std::string& bytes) {
        const auto setValue = reinterpret_cast<NtSetValueKeyFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetValueKey")));
        ASSERT_NE(nullptr, setValue);
        const auto wide = [](const char* text, int size) {
            std::wstring result(size > 0 ? size : 0, L'\0');
            if (size > 0)
                result.resize(MultiByteToWideChar(CP_ACP, 0, text, size, &result[0], size));
            return result;
        };
        const std::wstring wideName = wide(name, static_cast<int>(std::strlen(name)));
        const std::wstring wideText = wide(bytes.data(), static_cast<int>(bytes.size()));
        const NativeText nativeName{static_cast<USHORT>(wideName.size() * sizeof(wchar_t)),
                                    static_cast<USHORT>(wideName.size() * sizeof(wchar_t)),
                                    wideName.c_str()};
        ASSERT_EQ(0, setValue(raw_, &nativeName, 0, REG_SZ, wideText.data(),
                              static_cast<ULONG>(wideText.size() * sizeof(wchar_t))));
    }

    std::string path_;
    HKEY raw_ = nullptr;
};

/// A RegistryTest with the test's key open as key_, let go before the key
/// is deleted.
class RegistryKeyTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        key_ = Key();
    }
    void TearDown() override {
        key_ = DIRegKey();
        RegistryTest::TearDown();
    }
    DIRegKey key_;
};

/// 1 when handle is an open registry key of this process.
inline bool IsOpenKey(HKEY handle) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

} // namespace ditest
