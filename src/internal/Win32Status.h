// The Win32 statuses the library's calls return, by name, and the library's
// own statuses beside them, numbered like the errors they resemble.
// Portable (plain numbers): the grow-to-fit reads, the registry's error
// states and the exceptions' translations all read them from here.
#pragma once

namespace di::detail::win32 {

// Win32 error codes.
constexpr long kSuccess = 0;              // ERROR_SUCCESS
constexpr long kFileNotFound = 2;         // ERROR_FILE_NOT_FOUND: no such file, key or value
constexpr long kAccessDenied = 5;         // ERROR_ACCESS_DENIED
constexpr long kInvalidHandle = 6;        // ERROR_INVALID_HANDLE: a null or closed handle
constexpr long kNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
constexpr long kInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
constexpr long kBadPathname = 161;        // ERROR_BAD_PATHNAME
constexpr long kMoreData = 234;           // ERROR_MORE_DATA: the buffer was too small
constexpr long kNoMoreItems = 259;        // ERROR_NO_MORE_ITEMS: enumeration ended
constexpr long kKeyDeleted = 1018;        // ERROR_KEY_DELETED: the key was deleted while open

// The library's own statuses.
constexpr long kSizeMismatch = 1; // stored data of another size than asked for
constexpr long kNoKey = 4;        // the object holds no key

/// True for the two answers that mean "the buffer was too small": NT and
/// Wine say ERROR_MORE_DATA, others ERROR_INSUFFICIENT_BUFFER.
constexpr bool IsTooSmall(long status) {
    return status == kMoreData || status == kInsufficientBuffer;
}

} // namespace di::detail::win32
