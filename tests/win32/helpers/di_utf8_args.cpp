// Test helper (built with the UTF-8 manifest): reports its code page and its
// own command line twice, as di splits it and as CommandLineToArgvW splits
// the UTF-16 command line (converted to UTF-8), one argument a line in
// hexadecimal bytes:
//   acp=<GetACP()>
//   di <hex> ... (one line per argument of DIProcess::CommandLine())
//   w <hex> ...  (one line per argument of CommandLineToArgvW)
#include "di/DIProcess.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

void PrintHex(const char* tag, const char* bytes, size_t n) {
    std::printf("%s ", tag);
    for (size_t i = 0; i < n; ++i)
        std::printf("%02x", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
}

} // namespace

int main() {
    std::printf("acp=%u\n", GetACP());
    const DICommandLine line = DIProcess::CommandLine();
    for (unsigned i = 0; i < line.Arguments(); ++i)
        PrintHex("di", line[i].data(), line[i].length());
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(n > 0 ? n - 1 : 0, '\0');
        if (n > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], n, nullptr, nullptr);
        PrintHex("w", text.data(), text.size());
    }
    LocalFree(wide);
    return 0;
}
