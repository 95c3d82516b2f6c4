// Test helper: writes each argument the C runtime parsed from its command
// line as one line of hexadecimal bytes, so the caller can compare exactly.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        for (const char* p = argv[i]; *p; ++p)
            std::printf("%02x", static_cast<unsigned char>(*p));
        std::printf("\n");
    }
    return 0;
}
