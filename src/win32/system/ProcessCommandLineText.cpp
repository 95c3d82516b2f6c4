#include "internal/ProcessCommandLineText.h"

#include <windows.h>

namespace di::detail {

RWCString ProcessCommandLineText() {
    return RWCString(GetCommandLineA());
}

} // namespace di::detail
