// ditool's entry on POSIX systems: the arguments are the bytes argv holds,
// taken as UTF-8 (the registry's and the tool's texts), and one that is not
// well-formed UTF-8 is bad input, as on Windows one that is no well-formed
// UTF-16 is.
#include "Platform.h"
#include "RegFile.h"
#include "Tool.h"

#include <cstring>

namespace {

using namespace ditool;

std::vector<std::string> OwnArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::u16string units;
        if (!regfile::Utf8ToUtf16(arg, units))
            Usage("argument " + std::to_string(i) +
                  " is not well-formed UTF-8 (it holds bytes that are no character)");
        args.push_back(std::move(arg));
    }
    return args;
}

/// Asks for JSON when --json comes before any "--", before the arguments
/// are checked: a malformed one is then reported as JSON too.
void SeeJsonOption(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--json") == 0)
            WantJson();
}

} // namespace

int main(int argc, char** argv) {
    SeeJsonOption(argc, argv);
    return ToolMain([&] { return OwnArguments(argc, argv); });
}
