// Without GetCommandLineA the process's arguments come from
// /proc/self/cmdline. Each is written so that the command-line parser reads
// it back: arguments holding blanks or quotes go in quotes, with each quote
// escaped by a backslash.
#include "internal/ProcessCommandLineText.h"

#include <fstream>
#include <iterator>
#include <string>

namespace di::detail {

RWCString ProcessCommandLineText() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RWCString line;
    std::size_t begin = 0;
    while (begin < raw.size()) {
        std::size_t end = raw.find('\0', begin);
        if (end == std::string::npos)
            end = raw.size();
        const std::string argument = raw.substr(begin, end - begin);
        if (!line.isNull())
            line.append(' ');
        if (argument.find_first_of(" \t\"") == std::string::npos && !argument.empty()) {
            line.append(argument.c_str(), static_cast<unsigned>(argument.size()));
        } else {
            line.append('"');
            for (char c : argument) {
                if (c == '"')
                    line.append('\\');
                line.append(c);
            }
            line.append('"');
        }
        begin = end + 1;
    }
    return line;
}

} // namespace di::detail
