// DIRegKeyInfo is a snapshot of what the registry reports about one open
// key: its class text, last write time, how many subkeys and values it has,
// and the longest subkey name, subkey class, value name and value data below
// it. DIRegKey uses it to size its buffers when it enumerates. It never
// throws for a registry failure: its error state says whether the query
// worked (0), failed (1, "No permission to access the supplied registry
// key") or had no key to query (4, "There is no key to query"); after a
// failure or without a key every count, length and the time are 0.
// On POSIX systems the security descriptor's length is 0 (the stores keep
// none) and the longest data counts bytes as stored (texts as UTF-16LE).
#pragma once

#include "di/DIErrorState.h"
#include "di/DIExport.h"
#include "di/DIWin32Types.h"
#include "di/RWCString.h"

class DI_API DIRegKeyInfo : public DIErrorState {
public:
    /// Queries key; the null key is not queried.
    explicit DIRegKeyInfo(HKEY key);
    DIRegKeyInfo(const DIRegKeyInfo& other) = default;
    DIRegKeyInfo& operator=(const DIRegKeyInfo& other) = default;
    ~DIRegKeyInfo() = default;

    /// The key's class text, whole (its buffer grows to fit); empty when it
    /// has none.
    RWCString Class() const { return className_; }
    /// When the key or one of its values last changed (FILETIME is complete
    /// where <windows.h> is included).
    FILETIME LastWriteTime() const;
    /// The longest value data, in bytes.
    unsigned long LongestDataLength() const { return longestDataLength_; }
    // The lengths below are the system's counts of characters: UTF-16 units,
    // which under a multi-byte ANSI code page (UTF-8) may be fewer than the
    // bytes an ANSI name takes. DIRegKey's enumeration only starts its
    // buffers from them and grows them until a name fits.

    /// The longest subkey class text, in characters.
    unsigned long LongestSubkeyClassLength() const { return longestSubkeyClassLength_; }
    /// The longest subkey name, in characters. The Windows 95 family counts
    /// one more than NT does; that one is taken off here.
    unsigned long LongestSubkeyNameLength() const { return longestSubkeyNameLength_; }
    /// The longest value name, in characters.
    unsigned long LongestValueNameLength() const { return longestValueNameLength_; }
    /// The size of the key's security descriptor, in bytes.
    unsigned long SecurityDescriptorLength() const { return securityDescriptorLength_; }
    /// The number of subkeys.
    unsigned long Subkeys() const { return subkeys_; }
    /// The number of values.
    unsigned long Values() const { return values_; }

private:
    /// Asks the system once whether it is of the Windows 95 family.
    static int CheckForWindows95();

    static int s_bIsWindows95;

    RWCString className_;
    unsigned long lastWriteLow_; ///< the last write time's FILETIME parts
    unsigned long lastWriteHigh_;
    unsigned long longestDataLength_;
    unsigned long longestSubkeyClassLength_;
    unsigned long longestSubkeyNameLength_;
    unsigned long longestValueNameLength_;
    unsigned long securityDescriptorLength_;
    unsigned long subkeys_;
    unsigned long values_;
};
