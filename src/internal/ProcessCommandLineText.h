// The running process's command line as one text in Windows quoting,
// program first. Each platform provides its own definition.
#pragma once

#include "di/RWCString.h"

namespace di::detail {

RWCString ProcessCommandLineText();

} // namespace di::detail
