// A program built against an installed native di with only the compiler
// and pkg-config (cmake/CheckNativePkgConfig.cmake): it parses a command
// line and catches the exception an index past its end throws.
#include "di/DICommandLine.h"
#include "di/DIE.h"

#include <cstdio>

int main() {
    const DICommandLine line("tool \"two words\" last");
    std::printf("%u arguments, second: %s\n", line.Arguments(), line[1].data());
    try {
        line[7];
        std::printf("no exception\n");
    } catch (const DIE& e) {
        std::printf("caught: %s\n", e.Explanation());
    }
    return 0;
}
