// di_cmdline_split and di_cmdline_quote over DICommandLine.
#include "capi/CApiBoundary.h"

#include "di/DICommandLine.h"

#include <cstring>
#include <limits>

using namespace di::capi;

extern "C" {

di_status DI_CALL di_cmdline_split(const char* line, char*** argv, size_t* argc) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(argv, "argv"); s != DI_OK)
            return s;
        if (di_status s = RequirePointer(argc, "argc"); s != DI_OK)
            return s;
        if (di_status s = RequireText(line, "The command line", true); s != DI_OK)
            return s;
        const DICommandLine parsed(line);
        const std::size_t count = parsed.Arguments();
        // One block: the pointers, a null one, then the texts with their NULs.
        std::size_t bytes = (count + 1) * sizeof(char*);
        for (std::size_t i = 0; i < count; ++i)
            bytes += parsed[static_cast<unsigned>(i)].length() + 1;
        char** block = static_cast<char**>(AllocateBlock(bytes));
        if (block == nullptr)
            return Fail(DI_E_NO_MEMORY, "Out of memory");
        char* text = reinterpret_cast<char*>(block + count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            const RWCString& argument = parsed[static_cast<unsigned>(i)];
            block[i] = text;
            std::memcpy(text, argument.data(), argument.length() + 1);
            text += argument.length() + 1;
        }
        block[count] = nullptr;
        *argv = block;
        *argc = count;
        return DI_OK;
    });
}

di_status DI_CALL di_cmdline_quote(const char* const* argv, size_t argc, char* buffer, size_t size,
                                   size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(argv, "argv"); s != DI_OK)
            return s;
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        if (argc == 0)
            return Fail(DI_E_INVALID_ARGUMENT, "A command line needs argument 0, the program");
        if (argc > std::numeric_limits<unsigned>::max() / 2)
            return Fail(DI_E_INVALID_ARGUMENT, "Too many arguments");
        DICommandLine line("");
        for (std::size_t i = 0; i < argc; ++i) {
            if (di_status s = RequireText(argv[i], "An argument"); s != DI_OK)
                return s;
            line.AppendArgument(RWCString(argv[i]));
        }
        const RWCString quoted = line.QuotedCommandLine();
        return PutText(quoted.data(), quoted.length(), buffer, size, needed);
    });
}

} // extern "C"
