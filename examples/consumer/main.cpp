// Splits a command line with di and catches one of its exceptions: the
// smallest check that the installed headers, import library and DLL work.
// The program opts into UTF-8 (di_use_utf8), so it also reports its code
// page and round-trips a value with a non-ASCII name and text through the
// registry, below HKEY_CURRENT_USER\Software\DITest.
#include "di/DICommandLine.h"
#include "di/DIRegKey.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace {

// Writes the value, reads it back and removes the key it made. 1 when the
// text came back as written.
int RegistryRoundTrip(const char* name, const char* text) {
    const std::string keyName = "Consumer 日本 " + std::to_string(GetCurrentProcessId());
    DIRegKey tests(DIRegKey::CurrentUser(), "Software\\DITest", KEY_ALL_ACCESS, "", nullptr);
    int same = 0;
    {
        DIRegKey key(tests, keyName.c_str(), KEY_ALL_ACCESS, "", nullptr);
        RWCString back;
        same =
            key.Write(name, text, 0) && key.Read(name, back, DIRegKey::no_expand) && back == text;
        std::cout << "registry: " << name << " = " << back << '\n';
    }
    tests.DeleteKey(keyName.c_str());
    return same;
}

} // namespace

int main() {
    std::cout << "code page: " << GetACP() << '\n';
    if (!RegistryRoundTrip("Grüße", "日本語 Ωλ ж"))
        return 1;
    DICommandLine line("prog \"two words\" three");
    std::cout << line.Arguments() << " arguments, second: " << line[1] << '\n';
    try {
        line[9];
    } catch (const DIE& e) {
        std::cout << "caught: " << e.Explanation() << '\n';
        return 0;
    }
    return 1;
}
