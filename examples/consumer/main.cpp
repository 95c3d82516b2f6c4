// Splits a command line with di and catches one of its exceptions: the
// smallest check that the installed headers, import library and DLL work.
#include "di/DICommandLine.h"

#include <iostream>

int main() {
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
