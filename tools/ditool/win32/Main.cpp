// ditool's entry on Windows: wmain, whose wide arguments the C runtime
// split from the program's command line, each converted to the active code
// page (UTF-8, by ditool's manifest) only when that keeps it whole.
#include "Platform.h"
#include "Tool.h"

#include <windows.h>

#include <cwchar>

namespace {

using namespace ditool;

/// True when wide holds no unpaired surrogate.
bool WellFormed(const wchar_t* wide, int length) {
    for (int i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned>(wide[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length &&
            static_cast<unsigned>(wide[i + 1]) >= 0xDC00 &&
            static_cast<unsigned>(wide[i + 1]) <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return false;
    }
    return true;
}

/// Argument index (counted from 1, after the program's name) in the active
/// code page: UTF-8 for ditool, whose manifest asks for it, unless the system
/// ignores the manifest. An argument that is not well-formed UTF-16 (an
/// unpaired surrogate), or that the code page cannot hold exactly (a
/// character without its own bytes, which would become '?' or a look-alike),
/// is bad input: converted, it would name another key, file or value.
std::string Narrow(const wchar_t* wide, int index) {
    const int length = static_cast<int>(wcslen(wide));
    if (!WellFormed(wide, length))
        Usage("argument " + std::to_string(index) +
              " is not well-formed UTF-16 (it holds an unpaired surrogate)");
    if (length == 0)
        return std::string();
    // The flags that make a lossy conversion fail differ by code page; those
    // for the others are refused for UTF-8.
    const bool utf8 = GetACP() == CP_UTF8;
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const used = utf8 ? nullptr : &lossy;
    const int bytes = WideCharToMultiByte(page, flags, wide, length, nullptr, 0, nullptr, used);
    std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
    if (bytes <= 0 || lossy ||
        WideCharToMultiByte(page, flags, wide, length, &text[0], bytes, nullptr, used) != bytes ||
        lossy)
        Usage("argument " + std::to_string(index) + " cannot be written in code page " +
              std::to_string(GetACP()) + " without changing it");
    return text;
}

/// The tool's arguments after its own name: the wide arguments the C runtime
/// split from the program's command line (wmain), which it reads by the
/// system's rules, as CommandLineToArgvW does (backslashes are literal unless
/// they come before a quote).
std::vector<std::string> OwnArguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Narrow(argv[i], i));
    return args;
}

/// Asks for JSON when --json comes before any "--", before the arguments
/// are converted: a failure to convert one is then reported as JSON too.
void SeeJsonOption(int argc, wchar_t** argv) {
    for (int i = 1; i < argc && wcscmp(argv[i], L"--") != 0; ++i)
        if (wcscmp(argv[i], L"--json") == 0)
            WantJson();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    SeeJsonOption(argc, argv);
    return ToolMain([&] { return OwnArguments(argc, argv); });
}
