#include "internal/AfxStandIn.h"

#include "di/DIE.h"

namespace di::detail {

AfxThreadState* AfxGetThreadState() {
    thread_local AfxThreadState state{};
    return &state;
}

BOOL AfxRegisterClass(WNDCLASSA* windowClass) {
    return RegisterClassA(windowClass) != 0;
}

void AfxThrowResourceException() {
    throw DIE(static_cast<int>(GetLastError()), __FILE__, __LINE__,
              "Unable to register a window class");
}

} // namespace di::detail
