// ditool reg export and import: a key's tree to a .reg file and back.
#pragma once

#include "Reg.h"

namespace ditool {

/// reg export KEY FILE [--as KEY2].
int Export(const Arguments& parsed, std::ostream& out);
/// reg import FILE [--as KEY2].
int Import(const Arguments& parsed, std::ostream& out);

} // namespace ditool
