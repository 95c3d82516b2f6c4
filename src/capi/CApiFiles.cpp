// Temporary file names and directories for the C interface: the
// directories as DITempDirectory and DICurrentDirectory give them, the
// names as DITempFileName makes them.
#include "capi/CApiBoundary.h"

#include "di/DIDirectory.h"
#include "di/DITempFileName.h"

using namespace di::capi;

namespace {

di_status PutDirectory(const RWCString& text, char* buffer, size_t size, size_t* needed) {
    if (text.isNull())
        return Fail(DI_E_SYSTEM, "The system did not give the directory", SystemCodeNow());
    return PutText(text.data(), text.length(), buffer, size, needed);
}

} // namespace

extern "C" {

di_status DI_CALL di_temp_directory(char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        return PutDirectory(DITempDirectory(), buffer, size, needed);
    });
}

di_status DI_CALL di_current_directory(char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        return PutDirectory(DICurrentDirectory(), buffer, size, needed);
    });
}

di_status DI_CALL di_temp_file_name(const char* directory, int keep, char* buffer, size_t size,
                                    size_t* needed) {
    return Run([&]() -> di_status {
        if (di_status s = RequireText(directory, "The directory"); s != DI_OK)
            return s;
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        const RWCString name = DITempFileName(RWCString(directory), keep);
        const di_status status = PutText(name.data(), name.length(), buffer, size, needed);
        // A name the caller cannot read leaves no file behind.
        if (status != DI_OK && keep != 0)
            RemoveFile(name.data());
        return status;
    });
}

} // extern "C"
