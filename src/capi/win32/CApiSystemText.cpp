// System error texts for the C interface (Windows only until DINTErrorMessage
// has its POSIX side).
#include "capi/CApiBoundary.h"

#include "di/DINTErrorMessage.h"

using namespace di::capi;

extern "C" {

di_status DI_CALL di_system_error_text(uint32_t code, char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        const RWCString text = DINTErrorMessage(code);
        if (text.isNull())
            return Fail(DI_E_NOT_FOUND, "The system has no text for the code", code);
        return PutText(text.data(), text.length(), buffer, size, needed);
    });
}

} // extern "C"
