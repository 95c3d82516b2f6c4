// Without GetCommandLineA the process's arguments come from
// /proc/self/cmdline. Each is quoted as QuotedCommandLine quotes arguments,
// so the command-line parser reads back every argument boundary: an argument
// with blanks stays one, a quote inside one does not end it, and an empty
// one counts (a blank after the last one makes its closing quote end it).
#include "internal/ProcessCommandLineText.h"

#include "internal/QuotedArgument.h"

#include <fstream>
#include <iterator>
#include <string>

namespace di::detail {

RWCString ProcessCommandLineText() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RWCString line;
    bool lastEmpty = false;
    std::size_t begin = 0;
    while (begin < raw.size()) {
        std::size_t end = raw.find('\0', begin);
        if (end == std::string::npos)
            end = raw.size();
        if (begin > 0)
            line.append(' ');
        const RWCString argument(raw.data() + begin, static_cast<unsigned>(end - begin));
        AppendQuotedArgument(line, argument, ActiveCodePageRule());
        lastEmpty = argument.isNull();
        begin = end + 1;
    }
    if (lastEmpty)
        line.append(' ');
    return line;
}

} // namespace di::detail
