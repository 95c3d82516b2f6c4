// The statuses the registry calls return, by name, and the library's own
// statuses beside them; and the codes a key records in its error state.
// Portable (plain numbers): the key's error-state table, the exception's
// translation and ditool all read them from here.
#pragma once

namespace di::detail::reg {

// Win32 error codes that registry calls return.
constexpr long kSuccess = 0;              // ERROR_SUCCESS
constexpr long kFileNotFound = 2;         // ERROR_FILE_NOT_FOUND: no such key or value
constexpr long kAccessDenied = 5;         // ERROR_ACCESS_DENIED
constexpr long kInvalidHandle = 6;        // ERROR_INVALID_HANDLE: a null or closed key
constexpr long kNotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
constexpr long kInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
constexpr long kBadPathname = 161;        // ERROR_BAD_PATHNAME
constexpr long kMoreData = 234;           // ERROR_MORE_DATA: the buffer was too small
constexpr long kNoMoreItems = 259;        // ERROR_NO_MORE_ITEMS: enumeration ended
constexpr long kKeyDeleted = 1018;        // ERROR_KEY_DELETED: the key was deleted while open

// The library's own statuses, numbered like the Win32 errors they resemble.
constexpr long kSizeMismatch = 1; // stored data of another size than asked for
constexpr long kNoKey = 4;        // the object holds no key

/// True for the two answers that mean "the buffer was too small": NT and
/// Wine say ERROR_MORE_DATA, others ERROR_INSUFFICIENT_BUFFER.
constexpr bool IsTooSmall(long status) {
    return status == kMoreData || status == kInsufficientBuffer;
}

// The codes a key records in its error state (ErrorState()).
constexpr int kStateOk = 0;      // the last operation succeeded
constexpr int kStateSize = 1;    // wrong size, or the data would not fit
constexpr int kStateAccess = 2;  // access denied (or a key with subkeys kept)
constexpr int kStateMissing = 3; // no such value, no more items, key deleted
constexpr int kStateNoKey = 4;   // the object holds no usable key (fatal)
constexpr int kStateUnknown = 5; // any other system status (fatal)

} // namespace di::detail::reg
