// Started by the process command-line tests: writes the arguments that
// DICommandLine reads from this process's own command line, each as its
// length, a colon and its bytes on a line of its own, after their count.
#include "di/DICommandLine.h"

#include <cstdio>

int main() {
    const DICommandLine arguments;
    std::printf("%u\n", arguments.Arguments());
    for (unsigned i = 0; i < arguments.Arguments(); ++i) {
        const RWCString& argument = arguments[i];
        std::printf("%u:", argument.length());
        std::fwrite(argument.data(), 1, argument.length(), stdout);
        std::printf("\n");
    }
    return 0;
}
