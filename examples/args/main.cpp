// Prints the arguments DICommandLine parses from this program's own command
// line, then the line rebuilt and the line quoted for a child process.
#include "di/DICommandLine.h"

#include <iostream>

int main() {
    try {
        const DICommandLine line;
        for (unsigned i = 0; i < line.Arguments(); ++i)
            std::cout << i << ": " << line[i] << '\n';
        std::cout << "rebuilt: " << RWCString(line) << '\n';
        std::cout << "quoted:  " << line.QuotedCommandLine() << '\n';
        return 0;
    } catch (const DIE& e) {
        std::cerr << "di-args: " << e.Explanation() << '\n';
        return 1;
    }
}
