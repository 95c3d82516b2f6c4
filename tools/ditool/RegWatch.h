// ditool reg watch: a line for each change of a key until a timeout or a
// number of changes.
#pragma once

#include "Reg.h"

namespace ditool {

/// reg watch KEY [--tree] [--timeout MS] [--count N].
int Watch(const Arguments& parsed, std::ostream& out);

} // namespace ditool
