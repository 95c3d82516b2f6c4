// The name of a window class with the given style, cursor, brush and icon,
// registered in the program's executable module on first use: "DLI:<style>"
// when cursor, brush and icon are all null, else
// "DLI:<style>:<cursor>:<brush>:<icon>" (lower-case hexadecimal). The name
// lives in the thread's temporary class-name buffer until the next call on
// the thread. A failed registration throws DIE.
#pragma once

#include <windows.h>

namespace di::detail {

const char* RegisterWndClass(unsigned int style, HCURSOR cursor, HBRUSH brush, HICON icon);

} // namespace di::detail
