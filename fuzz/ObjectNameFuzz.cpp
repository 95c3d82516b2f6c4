// Fuzz target: the mapping of a Windows object name (any bytes, the input
// up to its first NUL) to a file of the shared-memory directory. A name it
// takes must become one file name of at most 255 bytes that starts "di.",
// holds no '/' and no NUL, and is the same for the same name; a name it
// refuses must hold a backslash past its prefix, nothing after the prefix,
// or more than MAX_PATH bytes.
#include "FuzzInput.h"

#include "internal/posix/ObjectName.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::string name(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const std::string what = difuzz::Shown(RWCString(name.c_str()));
    const di::detail::ObjectName mapped = di::detail::MapObjectName(name.c_str());
    if (mapped.fault == di::detail::ObjectName::none) {
        DIFUZZ_CHECK(name.size() <= di::detail::kMaxObjectName, what);
        DIFUZZ_CHECK(mapped.file.size() <= 255 && mapped.file.compare(0, 3, "di.") == 0, what);
        DIFUZZ_CHECK(mapped.file.find('/') == std::string::npos, what);
        DIFUZZ_CHECK(mapped.file.find('\0') == std::string::npos, what);
        DIFUZZ_CHECK(di::detail::MapObjectName(name.c_str()).file == mapped.file, what);
    } else {
        std::string rest = name;
        if (rest.compare(0, 7, "Global\\") == 0)
            rest.erase(0, 7);
        else if (rest.compare(0, 6, "Local\\") == 0)
            rest.erase(0, 6);
        const bool refusable = name.size() > di::detail::kMaxObjectName || rest.empty() ||
                               rest.find('\\') != std::string::npos;
        DIFUZZ_CHECK(refusable, what);
    }
    return 0;
}
