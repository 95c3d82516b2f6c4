#include "di/DICompressPath.h"

void DICompressPath(char separator, const RWCRegexp& pattern, RWCString& path) {
    const char dotSeparator[] = {'.', separator};
    if (path.length() <= 2) {
        if (path == "." || (path.length() == 2 && path[0] == '.' && path[1] == separator))
            path = "";
        return;
    }
    if (path.index(dotSeparator, 2, 0) == 0)
        path.remove(0, 2);

    unsigned at = 0;
    while (at <= path.length()) {
        unsigned length = 0;
        at = path.index(pattern, &length, at);
        if (at == RW_NPOS)
            break;
        if (length == 0)
            ++at;
        else
            path.remove(at, length);
    }

    const char triple[] = {separator, '.', separator};
    at = 0;
    while ((at = path.index(triple, 3, at)) != RW_NPOS)
        path.remove(at, 2);
}
