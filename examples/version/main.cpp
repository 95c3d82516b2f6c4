// Version resources: DIVersionInfo reads the version resource of di.dll (or
// of the file named on the command line), found beside the program or on
// the search path: the fixed versions and the string table of US English,
// Unicode. The DLL's version is the one di/DIVersion.h was written with.
#include "di/DICommandLine.h"
#include "di/DIVersion.h"
#include "di/DIVersionInfo.h"
#include "di/DIVersionInfoE.h"

#include <iostream>

namespace {

std::ostream& operator<<(std::ostream& out, const DIVersionInfo::Version& v) {
    return out << v.major << '.' << v.minor << '.' << v.release << '.' << v.build;
}

} // namespace

int main() {
    try {
        const DICommandLine line;
        const RWCString file = line.Arguments() > 1 ? line[1] : RWCString("di.dll");
        const DIVersionInfo info(file.data());
        std::cout << "file version:    " << info.FileVersion() << '\n';
        std::cout << "product version: " << info.ProductVersion() << '\n';
        for (const char* item : {"ProductName", "FileDescription", "FileVersion"}) {
            RWCString value;
            if (info.Read(item, value, DIVersionInfo::us_english, DIVersionInfo::unicode))
                std::cout << item << ": " << value << '\n';
            else
                std::cout << item << ": (none)\n";
        }
        RWCString version;
        info.Read("ProductVersion", version, DIVersionInfo::us_english, DIVersionInfo::unicode);
        std::cout << "headers: " << DI_VERSION_STRING
                  << (version == DI_VERSION_STRING ? ", the same" : ", another version") << '\n';
        return 0;
    } catch (const DIVersionInfoE& e) {
        std::cerr << "version example: " << e.Explanation() << '\n';
        return 1;
    }
}
