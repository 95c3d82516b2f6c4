// Fuzz target: DICompressPath with a random separator (the first byte), a
// random pattern (the rest of the first line) and a random path (the rest).
// It must end for every pattern, never lengthen the path, leave no
// separator, '.', separator behind, and treat the short paths as told.
#include "FuzzInput.h"

#include "di/DICompressPath.h"
#include "di/RWCRegexp.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    const char separator = static_cast<char>(data[0]);
    const std::vector<RWCString> lines = difuzz::Lines(data + 1, size - 1);
    const RWCString pattern = difuzz::Line(lines, 0);
    const unsigned skip = 1 + pattern.length() + (lines.size() > 1 ? 1 : 0);
    const RWCString path(reinterpret_cast<const char*>(data) + skip,
                         static_cast<unsigned>(size - skip));
    const std::string what =
        difuzz::Shown(RWCString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));

    RWCString tidied = path;
    DICompressPath(separator, RWCRegexp(pattern), tidied);
    DIFUZZ_CHECK(tidied.length() <= path.length(), what);
    if (path.length() <= 2) {
        const bool dot =
            path == "." || (path.length() == 2 && path[0] == '.' && path[1] == separator);
        DIFUZZ_CHECK(tidied == (dot ? RWCString() : path), what);
        return 0;
    }
    const char triple[] = {separator, '.', separator};
    DIFUZZ_CHECK(tidied.index(triple, 3, 0) == RW_NPOS, what + " gave " + difuzz::Shown(tidied));
    return 0;
}
