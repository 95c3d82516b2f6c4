// DICompressPath tidies a path in place: it drops a leading "./", removes
// every match of a caller's pattern (such as "dir/../") and shortens every
// "/./" to one separator, for any separator character.
#pragma once

#include "di/DIExport.h"
#include "di/RWCRegexp.h"
#include "di/RWCString.h"

/// A path of at most two characters becomes empty when it is "." or "."
/// followed by separator, and is otherwise left alone. A longer path loses
/// one leading "." + separator; then every match of pattern is removed (after
/// each removal the search goes on from where the removed text began, not
/// before it: "a/b/c/../../d" with "[^/]+/\.\./" gives "a/b/../d"); then
/// every separator, ".", separator becomes one separator. An empty match
/// removes nothing: the search goes on one character further, so any
/// pattern ends. A pattern that does not compile matches nothing.
DI_API void DICompressPath(char separator, const RWCRegexp& pattern, RWCString& path);
