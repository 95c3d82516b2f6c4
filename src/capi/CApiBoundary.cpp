// The C interface's boundary: the thread's last error, the translation of
// the library's exceptions into statuses, the argument checks and the
// result buffers.
#include "capi/CApiBoundary.h"

#include "di/DIChildProcessE.h"
#include "di/DICommandLineE.h"
#include "di/DIE.h"
#include "di/DIEventE.h"
#include "di/DIFileE.h"
#include "di/DIMutexE.h"
#include "di/DIRegKeyE.h"
#include "di/DIURLE.h"
#include "di/DIVersionInfoE.h"
#include "di/DIWaitE.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace di::capi {
namespace {

// What the thread's last call left. The text is kept in a string; when
// memory runs out for it, a fixed text stands in.
struct LastError {
    di_status status = DI_OK;
    std::uint32_t code = 0;
    std::string text;
    const char* fixed = "";
};

LastError& ThreadLastError() noexcept {
    thread_local LastError last;
    return last;
}

std::atomic<std::size_t> s_openBlocks{0};

void Record(di_status status, const char* text, std::size_t n, std::uint32_t code) noexcept {
    LastError& last = ThreadLastError();
    last.status = status;
    last.code = code;
    try {
        last.text.assign(text, n);
        last.fixed = nullptr;
    } catch (...) {
        last.text.clear();
        last.fixed = di_status_text(status);
    }
}

// The text of an exception: its explanation, or its family's default text
// when the throw gave none.
std::string ExplanationOf(DIE& e) {
    const char* text = e.Explanation();
    if (text == nullptr || *text == '\0') {
        e.Explanation(nullptr);
        text = e.Explanation();
    }
    return text != nullptr ? std::string(text) : std::string();
}

di_status StatusOf(DICommandLineE& e) {
    return e.Reason() == DICommandLineE::index_out_of_bounds ? DI_E_INDEX_OUT_OF_RANGE
                                                             : DI_E_INVALID_COMMAND_LINE;
}

di_status StatusOf(DIURLE& e) {
    return e.Reason() == DIURLE::not_relative ? DI_E_NOT_RELATIVE : DI_E_INVALID_URL;
}

di_status StatusOf(DIRegKeyE& e) {
    switch (e.Reason()) {
    case DIRegKeyE::invalid_parent_key:
        return DI_E_INVALID_HANDLE;
    case DIRegKeyE::invalid_subkey_name:
        return DI_E_NOT_FOUND;
    case DIRegKeyE::access_denied:
        return DI_E_ACCESS_DENIED;
    default:
        return DI_E_SYSTEM;
    }
}

di_status StatusOf(DIMutexE& e) {
    switch (e.Reason()) {
    case DIMutexE::already_exists:
        return DI_E_ALREADY_EXISTS;
    case DIMutexE::cannot_open:
        return DI_E_NOT_FOUND;
    default:
        return DI_E_SYSTEM;
    }
}

di_status StatusOf(DIEventE& e) {
    switch (e.Reason()) {
    case DIEventE::access_denied:
        return DI_E_ACCESS_DENIED;
    case DIEventE::already_exists:
        return DI_E_ALREADY_EXISTS;
    case DIEventE::does_not_exist:
        return DI_E_NOT_FOUND;
    case DIEventE::name_has_backslash:
    case DIEventE::name_too_long:
        return DI_E_INVALID_ARGUMENT;
    default:
        return DI_E_SYSTEM;
    }
}

di_status StatusOf(DIFileE& e) {
    switch (e.OSError()) {
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 267: // ERROR_DIRECTORY
        return DI_E_NOT_FOUND;
    case 5: // ERROR_ACCESS_DENIED
        return DI_E_ACCESS_DENIED;
    case 87:  // ERROR_INVALID_PARAMETER
    case 206: // ERROR_FILENAME_EXCED_RANGE
        return DI_E_INVALID_ARGUMENT;
    default:
        return DI_E_SYSTEM;
    }
}

di_status StatusOf(DIVersionInfoE& e) {
    switch (e.Reason()) {
    case DIVersionInfoE::file_not_found:
        return DI_E_NOT_FOUND;
    case DIVersionInfoE::no_version_info:
        return DI_E_NO_VERSION_INFO;
    default:
        return DI_E_READ_FAILED;
    }
}

di_status StatusOf(DIChildProcessE& e) {
    switch (e.Reason()) {
    case DIChildProcessE::program_not_found:
        return DI_E_NOT_FOUND;
    case DIChildProcessE::access_denied:
        return DI_E_ACCESS_DENIED;
    case DIChildProcessE::command_line_too_long:
        return DI_E_INVALID_COMMAND_LINE;
    case DIChildProcessE::invalid_argument:
        return DI_E_INVALID_ARGUMENT;
    case DIChildProcessE::bad_directory:
        return DI_E_BAD_DIRECTORY;
    case DIChildProcessE::io_failed:
        return DI_E_IO_FAILED;
    case DIChildProcessE::not_started:
        return DI_E_NOT_STARTED;
    case DIChildProcessE::already_started:
        return DI_E_ALREADY_STARTED;
    case DIChildProcessE::still_running:
        return DI_E_STILL_RUNNING;
    case DIChildProcessE::kill_failed:
        return DI_E_KILL_FAILED;
    default:
        return DI_E_START_FAILED;
    }
}

di_status StatusOf(DIWaitE& e) {
    switch (e.Reason()) {
    case DIWaitE::no_objects:
    case DIWaitE::no_handle:
        return DI_E_INVALID_ARGUMENT;
    case DIWaitE::too_many_objects:
        return DI_E_TOO_MANY_OBJECTS;
    default:
        return DI_E_SYSTEM;
    }
}

} // namespace

di_status Fail(di_status status, const char* text, std::uint32_t code) noexcept {
    Record(status, text, std::strlen(text), code);
    return status;
}

di_status Fail(di_status status, const std::string& text, std::uint32_t code) noexcept {
    Record(status, text.data(), text.size(), code);
    return status;
}

di_status Succeed() noexcept {
    LastError& last = ThreadLastError();
    last.status = DI_OK;
    last.code = 0;
    last.text.clear();
    last.fixed = nullptr;
    return DI_OK;
}

di_status FailFromException() noexcept {
    // The exception's own reason picks the status; a DIE of no family
    // (reason 0) is an index out of range, as DIE's own table says.
    try {
        try {
            throw;
        } catch (DICommandLineE& e) {
            return Fail(StatusOf(e), ExplanationOf(e));
        } catch (DIURLE& e) {
            return Fail(StatusOf(e), ExplanationOf(e));
        } catch (DIRegKeyE& e) {
            return Fail(StatusOf(e), ExplanationOf(e), static_cast<std::uint32_t>(e.Status()));
        } catch (DIMutexE& e) {
            const std::uint32_t code = SystemCodeNow();
            return Fail(StatusOf(e), ExplanationOf(e), code);
        } catch (DIEventE& e) {
            const std::uint32_t code = SystemCodeNow();
            return Fail(StatusOf(e), ExplanationOf(e), code);
        } catch (DIFileE& e) {
            return Fail(StatusOf(e), ExplanationOf(e), static_cast<std::uint32_t>(e.OSError()));
        } catch (DIVersionInfoE& e) {
            return Fail(StatusOf(e), ExplanationOf(e));
        } catch (DIChildProcessE& e) {
            return Fail(StatusOf(e), ExplanationOf(e), static_cast<std::uint32_t>(e.SystemCode()));
        } catch (DIWaitE& e) {
            return Fail(StatusOf(e), ExplanationOf(e), static_cast<std::uint32_t>(e.Code()));
        } catch (DIE& e) {
            return Fail(e.Reason() == 0 ? DI_E_INDEX_OUT_OF_RANGE : DI_E_INTERNAL,
                        ExplanationOf(e));
        } catch (const std::bad_alloc&) {
            return Fail(DI_E_NO_MEMORY, "Out of memory");
        } catch (const std::length_error&) {
            return Fail(DI_E_NO_MEMORY, "A text or table too large");
        } catch (const std::exception& e) {
            return Fail(DI_E_INTERNAL, e.what());
        }
    } catch (...) {
    }
    // Anything else, or a failure while the text was made.
    return Fail(DI_E_INTERNAL, "An unexpected failure inside the library");
}

di_status RequirePointer(const void* pointer, const char* what) noexcept {
    if (pointer != nullptr)
        return DI_OK;
    Record(DI_E_INVALID_ARGUMENT, what, std::strlen(what), 0);
    ThreadLastError().text += " is null";
    return DI_E_INVALID_ARGUMENT;
}

di_status RequireText(const char* text, const char* what, bool mayBeNull) {
    if (text == nullptr)
        return mayBeNull ? DI_OK : RequirePointer(text, what);
    if (IsCodePageText(text))
        return DI_OK;
    return Fail(DI_E_INVALID_TEXT,
                std::string(what) + " holds bytes that are no text of the code page");
}

di_status RequireBuffer(const void* buffer, std::size_t size) noexcept {
    if (buffer == nullptr && size != 0)
        return Fail(DI_E_INVALID_ARGUMENT, "The buffer is null but its size is not 0");
    return DI_OK;
}

di_status PutText(const char* data, std::size_t n, char* buffer, std::size_t size,
                  std::size_t* needed) noexcept {
    if (RequireBuffer(buffer, size) != DI_OK)
        return DI_E_INVALID_ARGUMENT;
    if (needed != nullptr)
        *needed = n + 1;
    if (size <= n) {
        if (size > 0)
            buffer[0] = '\0';
        return Fail(DI_E_BUFFER_TOO_SMALL, "The buffer is too small for the result");
    }
    if (n > 0)
        std::memcpy(buffer, data, n);
    buffer[n] = '\0';
    return DI_OK;
}

di_status PutBytes(const void* data, std::size_t n, void* buffer, std::size_t size,
                   std::size_t* needed) noexcept {
    if (RequireBuffer(buffer, size) != DI_OK)
        return DI_E_INVALID_ARGUMENT;
    if (needed != nullptr)
        *needed = n;
    if (size < n)
        return Fail(DI_E_BUFFER_TOO_SMALL, "The buffer is too small for the result");
    if (n > 0)
        std::memcpy(buffer, data, n);
    return DI_OK;
}

void* AllocateBlock(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr)
        ++s_openBlocks;
    return block;
}

} // namespace di::capi

using namespace di::capi;

extern "C" {

di_status DI_CALL di_last_status(void) {
    return ThreadLastError().status;
}

const char* DI_CALL di_last_error(void) {
    const LastError& last = ThreadLastError();
    return last.fixed != nullptr ? last.fixed : last.text.c_str();
}

uint32_t DI_CALL di_last_system_code(void) {
    return ThreadLastError().code;
}

const char* DI_CALL di_status_text(di_status status) {
    static const char* const texts[] = {"success",
                                        "invalid argument",
                                        "buffer too small",
                                        "invalid text",
                                        "invalid handle",
                                        "wrong handle kind",
                                        "out of memory",
                                        "index out of range",
                                        "invalid command line",
                                        "invalid URL",
                                        "not a relative URL",
                                        "not found",
                                        "no more items",
                                        "access denied",
                                        "already exists",
                                        "timeout",
                                        "not the owner",
                                        "limit reached",
                                        "wrong type",
                                        "key has subkeys",
                                        "no version information",
                                        "read failed",
                                        "load failed",
                                        "system failure",
                                        "internal failure",
                                        "bad directory",
                                        "start failed",
                                        "input or output failed",
                                        "not started",
                                        "already started",
                                        "still running",
                                        "kill failed",
                                        "too many objects"};
    if (status < 0 || static_cast<std::size_t>(status) >= sizeof texts / sizeof texts[0])
        return "unknown status";
    return texts[status];
}

void DI_CALL di_free(void* block) {
    if (block == nullptr)
        return;
    std::free(block);
    --s_openBlocks;
}

size_t DI_CALL di_open_blocks(void) {
    return s_openBlocks.load();
}

} // extern "C"
