// The system's declarations ditool's portable files use: on Windows all of
// <windows.h>.
#pragma once

#include <windows.h>

// What the commands' help adds about this system: nothing here.
#define DITOOL_REG_SYSTEM_HELP ""
#define DITOOL_RUN_SYSTEM_HELP ""
#define DITOOL_VERSION_SYSTEM_HELP ""
#define DITOOL_ERROR_SYSTEM_HELP ""
#define DITOOL_OS_SYSTEM_HELP ""
