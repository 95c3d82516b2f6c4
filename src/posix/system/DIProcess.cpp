#include "di/DIProcess.h"

#include <cstdlib>
#include <cstring>
#include <string>

DICommandLine DIProcess::CommandLine() {
    return DICommandLine();
}

RWCString DIProcess::Expand(const char* text) {
    if (!text)
        return RWCString();
    // ExpandEnvironmentStringsA's rules: %NAME% with a set variable gives its
    // value; any other %...% stays as written, and its closing '%' opens no
    // reference; a '%' without a closing one stays.
    std::string result;
    const char* p = text;
    while (*p) {
        const char* const open = std::strchr(p, '%');
        if (!open) {
            result.append(p);
            break;
        }
        result.append(p, open);
        const char* const close = std::strchr(open + 1, '%');
        if (!close) {
            result.append(open);
            break;
        }
        const std::string name(open + 1, close);
        // A name holding '=' names no variable (getenv would match a part).
        const char* const value = name.empty() || name.find('=') != std::string::npos
                                      ? nullptr
                                      : std::getenv(name.c_str());
        if (value)
            result.append(value);
        else
            result.append(open, close + 1);
        p = close + 1;
    }
    return RWCString(result.data(), static_cast<unsigned>(result.size()));
}
