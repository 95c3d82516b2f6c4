// Registry values and enumeration: writes a number, a text, an expandable
// text and a list below HKEY_CURRENT_USER\Software\DITest, reads each back,
// lists the key's values and subkeys by position, and deletes what it made.
// Expected conditions (no such value, no more items) come back as 0 with the
// reason in the key's error state; only opening and creating throw.
#include "di/DIRegKey.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

int main() {
    try {
        const std::string name = "example-registry-" + std::to_string(GetCurrentProcessId());
        DIRegKey tests(DIRegKey::CurrentUser(), "Software\\DITest", KEY_ALL_ACCESS, "", nullptr);
        {
            DIRegKey key(tests, name.c_str(), KEY_ALL_ACCESS, "", nullptr);
            DIRegKey window(key, "Window", KEY_ALL_ACCESS, "", nullptr);
            RWTValOrderedVector<RWCString> colours;
            colours.append("red");
            colours.append("green");
            key.Write("Count", 42UL);
            key.Write("Title", RWCString("Widget Pro"), 0);
            key.Write("Home", RWCString("%SystemRoot%\\widget"), 1);
            key.Write("Colours", colours);
            window.Write("Width", 1024UL);

            unsigned long count = 0;
            RWCString title, home;
            RWTValOrderedVector<RWCString> back;
            key.Read("Count", count);
            key.Read("Title", title, DIRegKey::no_expand);
            key.Read("Home", home, DIRegKey::expand);
            key.Read("Colours", back);
            std::cout << "Count = " << count << "\nTitle = " << title << "\nHome = " << home
                      << "\nColours = " << back.entries() << " items, first " << back[0] << '\n';
            if (!key.Read("Missing", count))
                std::cout << "Missing: error state " << key.ErrorState() << ", "
                          << key.Explanation() << '\n';

            // Values by position until the key says there are no more
            // (state 3); the order is the registry's, so sort for display.
            std::vector<std::string> names;
            for (unsigned long i = 0;; ++i) {
                RWCString valueName;
                unsigned long size = 0, type = 0;
                if (!key.Read(i, valueName, nullptr, size, type, DIRegKey::any_size))
                    break;
                names.push_back(std::string(valueName.data()) + " (type " + std::to_string(type) +
                                ", " + std::to_string(size) + " bytes)");
            }
            std::sort(names.begin(), names.end());
            for (const std::string& line : names)
                std::cout << "value " << line << '\n';
            RWCString subkey, className;
            FILETIME written;
            for (unsigned long i = 0; key.Read(i, subkey, className, written); ++i)
                std::cout << "subkey " << subkey << '\n';

            key.DeleteKey("Window");
        }
        std::cout << "deleted: " << (tests.DeleteKey(name.c_str()) ? "yes" : "no") << '\n';
        return 0;
    } catch (const DIE& e) {
        std::cerr << "registry example: " << e.Explanation() << '\n';
        return 1;
    }
}
