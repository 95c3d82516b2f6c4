// ditool reg's system calls on Windows: the registry's own calls on the keys
// DIRegKey holds, for the statuses the messages name, the creation of keys
// below volatile ones, registry links, the file system and the system's
// ANSI code page.
#include "RegSystem.h"

#include "RegFile.h"

#include "di/DINTErrorMessage.h"

#include <windows.h>

#include <climits>
#include <memory>
#include <type_traits>

namespace ditool {

namespace {

/// DIRegKey with its handle within reach, for the system's own calls.
class HeldKey : public DIRegKey {
public:
    explicit HeldKey(const DIRegKey& key) : DIRegKey(key) {}
    static HKEY Of(const DIRegKey& key) { return HeldKey(key).Key(); }
};

/// A key ditool opened or created through the system itself, closed when
/// it goes.
struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

/// The handle of the root a path starts at.
HKEY RootOf(const KeyPath& path) {
    return HeldKey::Of(path.root->key());
}

/// "" for success, else the status's text.
std::string Failure(long status) {
    return status == ERROR_SUCCESS ? std::string() : StatusText(status);
}

/// Writes or deletes one value through the key's own handle; the status.
long Put(HKEY key, const std::string& name, bool exists, unsigned long type,
         const std::string& bytes) {
    if (!exists) {
        const long status = RegDeleteValueA(key, name.c_str());
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    return RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

/// The system's ANSI code page: ditool's own is UTF-8 (its manifest), so
/// GetACP() does not say it; the system locale's does.
UINT SystemCodePage() {
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage),
                       sizeof codePage / sizeof(wchar_t)) == 0 ||
        codePage == 0)
        return 1252;
    return codePage;
}

} // namespace

std::string StatusText(long status) {
    std::string text = OneLine(DINTErrorMessage(static_cast<unsigned long>(status)).std());
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return (text.empty() ? std::string("the registry failed") : text) + " (error " +
           std::to_string(status) + ")";
}

std::string OpenFailure(const DIRegKey& parent, const std::string& name) {
    HKEY raw = nullptr;
    const long status =
        RegOpenKeyExA(HeldKey::Of(parent), name.c_str(), 0, KEY_READ | View(), &raw);
    const OwnedKey owned(status == ERROR_SUCCESS ? raw : nullptr);
    return Failure(status);
}

std::string QueryFailure(const DIRegKey& key) {
    return Failure(RegQueryInfoKeyA(HeldKey::Of(key), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

std::string ReadValueFailure(const DIRegKey& key, const std::string& name) {
    return Failure(
        RegQueryValueExA(HeldKey::Of(key), name.c_str(), nullptr, nullptr, nullptr, nullptr));
}

bool IsLink(const DIRegKey& parent, const std::string& name) {
    HKEY raw = nullptr;
    const long status = RegOpenKeyExA(HeldKey::Of(parent), name.c_str(), REG_OPTION_OPEN_LINK,
                                      KEY_QUERY_VALUE | View(), &raw);
    const OwnedKey owned(status == ERROR_SUCCESS ? raw : nullptr);
    DWORD type = REG_NONE;
    return status == ERROR_SUCCESS &&
           RegQueryValueExA(raw, "SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_LINK;
}

bool KeyAbsent(const KeyPath& path) {
    HKEY raw = nullptr;
    const long status =
        RegOpenKeyExA(RootOf(path), path.subkey.c_str(), 0, KEY_QUERY_VALUE | View(), &raw);
    const OwnedKey owned(status == ERROR_SUCCESS ? raw : nullptr);
    return status == ERROR_FILE_NOT_FOUND;
}

std::string CreateKeyLevel(const KeyPath& path, const std::string& className, int access,
                           bool belowVolatile, const std::vector<Value>& values) {
    long status = ERROR_SUCCESS;
    OwnedKey made;
    for (const DWORD options : {REG_OPTION_NON_VOLATILE, REG_OPTION_VOLATILE}) {
        HKEY raw = nullptr;
        status =
            RegCreateKeyExA(RootOf(path), path.subkey.c_str(), 0,
                            className.empty() ? nullptr : const_cast<char*>(className.c_str()),
                            options, static_cast<REGSAM>(access) | View(), nullptr, &raw, nullptr);
        made.reset(status == ERROR_SUCCESS ? raw : nullptr);
        if (status != ERROR_CHILD_MUST_BE_VOLATILE || !belowVolatile)
            break;
    }
    for (const Value& value : values)
        if (status == ERROR_SUCCESS)
            status = Put(made.get(), value.name, true, value.type, value.bytes);
    return Failure(status);
}

std::string PutValue(DIRegKey& key, const std::string& name, bool exists, unsigned long type,
                     const std::string& bytes) {
    return Failure(Put(HeldKey::Of(key), name, exists, type, bytes));
}

std::string RestoreValue(const KeyPath& path, const std::string& name, bool exists,
                         unsigned long type, const std::string& bytes) {
    HKEY raw = nullptr;
    long status = RegOpenKeyExA(RootOf(path), path.subkey.c_str(), 0, KEY_SET_VALUE | View(), &raw);
    const OwnedKey owned(status == ERROR_SUCCESS ? raw : nullptr);
    if (status == ERROR_SUCCESS)
        status = Put(raw, name, exists, type, bytes);
    return Failure(status);
}

std::string UnkeptWrites(const KeyPath&) {
    return std::string();
}

bool PathExists(const std::string& file) {
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DecodeSystemAnsi(const std::string& ansi, std::string& utf8) {
    static const UINT codePage = SystemCodePage();
    if (ansi.empty()) {
        utf8.clear();
        return true;
    }
    if (ansi.size() > static_cast<std::size_t>(INT_MAX / 2))
        return false;
    const int size = static_cast<int>(ansi.size());
    std::wstring wide(ansi.size(), L'\0'); // never more units than bytes
    const int units =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ansi.data(), size, &wide[0], size);
    if (units <= 0)
        return false;
    std::u16string text(wide.begin(), wide.begin() + units);
    return regfile::Utf16ToUtf8(text, utf8);
}

} // namespace ditool
