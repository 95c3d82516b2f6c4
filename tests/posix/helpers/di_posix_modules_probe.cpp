// Reads its own version block (DIVersionInfo without a path) after loading
// the library named by argument 1, if any, and prints the file version and
// ProductName, or the failure's reason and text.
#include "di/DIDLL.h"
#include "di/DIVersionInfo.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<DIDLL> library;
    if (argc > 1)
        library.reset(new DIDLL(argv[1]));
    try {
        const DIVersionInfo info;
        const DIVersionInfo::Version v = info.FileVersion();
        RWCString name;
        info.Read("ProductName", name, DIVersionInfo::us_english, DIVersionInfo::unicode);
        std::printf("%u.%u.%u.%u %s\n", v.major, v.minor, v.release, v.build, name.data());
    } catch (const DIVersionInfoE& e) {
        std::printf("reason %d: %s\n", e.Reason(), e.Explanation());
    }
    return 0;
}
