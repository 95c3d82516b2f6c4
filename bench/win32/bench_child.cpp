// The child of the process benchmarks: with no argument it ends at once;
// "flood MIB" writes MIB MiB to its standard output first.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "flood") == 0) {
        const unsigned long mib = std::strtoul(argv[2], nullptr, 10);
        std::vector<char> chunk(64 * 1024, 'x');
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        for (unsigned long k = 0; k < mib * 16; ++k) {
            const char* data = chunk.data();
            DWORD left = static_cast<DWORD>(chunk.size());
            while (left > 0) {
                DWORD written = 0;
                if (!WriteFile(out, data, left, &written, nullptr))
                    return 3;
                data += written;
                left -= written;
            }
        }
    }
    return 0;
}
