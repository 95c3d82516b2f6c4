// Test helper: shows DIMessageBox a number of times.
//   <argument 0> <count> <caption, or - for none> <type>
// Each box reads "di message box probe"; the helper writes what each call
// returned, "result=<r>", on a line of its output, or "error <reason>" when
// DIMessageBox threw.
#include "di/DIE.h"
#include "di/DIMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[1]);
    const char* caption = std::strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
    const unsigned type = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0));
    for (int i = 0; i < count; ++i) {
        try {
            std::printf("result=%d\n", DIMessageBox("di message box probe", type, 0, caption));
        } catch (const DIE& e) {
            std::printf("error %d\n", e.Reason());
        }
    }
    return 0;
}
