#include "di/DICompressPath.h"

#include <string>

// The result is built in one pass per step: what is kept is copied to an
// output and the search goes on in the original just after each removal, so
// nothing is moved more than once. A match at or after the search position
// reads only the text from there on, except for "^", which matches at
// position 0 alone: while nothing has been kept the rest is searched as a
// text of its own (it is all that is left of the path), afterwards at its
// place in the original (where, as in the shortened path, "^" cannot match).
void DICompressPath(char separator, const RWCRegexp& pattern, RWCString& path) {
    const unsigned n = path.length();
    if (n <= 2) {
        if (path == "." || (n == 2 && path[0] == '.' && path[1] == separator))
            path = "";
        return;
    }
    const char* const text = path.data();

    std::string kept;
    kept.reserve(n);
    unsigned at = text[0] == '.' && text[1] == separator ? 2 : 0;
    while (at <= n) {
        unsigned length = 0;
        unsigned found;
        if (kept.empty()) {
            found = pattern.index(text + at, n - at, &length, 0);
            if (found != RW_NPOS)
                found += at;
        } else {
            found = pattern.index(text, n, &length, at);
        }
        if (found == RW_NPOS)
            break;
        kept.append(text + at, found - at);
        if (length == 0) {
            // An empty match removes nothing: its character stays.
            if (found < n)
                kept.push_back(text[found]);
            at = found + 1;
        } else {
            at = found + length;
        }
    }
    if (at < n)
        kept.append(text + at, n - at);

    // Each separator, ".", separator keeps its last separator, which may
    // begin the next one.
    const char triple[] = {separator, '.', separator};
    std::string tidy;
    tidy.reserve(kept.size());
    std::string::size_type from = 0;
    for (std::string::size_type found; (found = kept.find(triple, from, 3)) != std::string::npos;
         from = found + 2)
        tidy.append(kept, from, found - from);
    tidy.append(kept, from, std::string::npos);
    path = RWCString(std::move(tidy));
}
