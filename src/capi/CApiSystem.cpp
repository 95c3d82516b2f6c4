// System error texts and the operating system's version for the C interface.
#include "capi/CApiBoundary.h"

#include "di/DINTErrorMessage.h"
#include "di/DIOSInfo.h"

using namespace di::capi;

extern "C" {

di_status DI_CALL di_system_error_text(uint32_t code, char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        const RWCString text = DINTErrorMessage(code);
        // Having no text is a failure of its own, told before PutText is called, so the buffer is
        // not written. The code asked about is recorded as the system code.
        if (text.isNull())
            return Fail(DI_E_NOT_FOUND, "The system has no text for the code", code);
        return PutText(text.data(), text.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_os_version_get(di_os_version* version) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(version, "version"); s != DI_OK)
            return s;
        // Filled in a local and copied in one go at the end, so the caller's structure is never
        // left half written if one of the queries throws.
        di_os_version result;
        result.major = static_cast<uint32_t>(DIOSMajorVersion());
        result.minor = static_cast<uint32_t>(DIOSMinorVersion());
        result.build = static_cast<uint32_t>(DIOSBuild());
        result.platform = static_cast<uint32_t>(DIOSPlatform());
        *version = result;
        return DI_OK;
    });
}

di_status DI_CALL di_os_additional_info(char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        // An empty text is not a failure here, unlike in di_system_error_text: it goes to PutText
        // like any other, as a system may have nothing to add.
        const RWCString text = DIOSAdditionalInfo();
        return PutText(text.data(), text.length(), buffer, size, needed);
    });
}

} // extern "C"
