// The registry on POSIX systems: one SQLite store per root, reached through
// calls shaped as the Win32 registry calls the Windows side makes (same
// arguments, same statuses), so that DIRegKey behaves alike on both.
//
// Stores: HKEY_CURRENT_USER is $XDG_CONFIG_HOME/di/registry/current_user.db
// (~/.config when XDG_CONFIG_HOME is unset or not absolute);
// HKEY_LOCAL_MACHINE is local_machine.db in $DI_REGISTRY_MACHINE_DIR, else
// /var/lib/di/registry. HKEY_CLASSES_ROOT is the machine store's
// Software\Classes and HKEY_CURRENT_CONFIG its
// System\CurrentControlSet\Hardware Profiles\Current; HKEY_USERS holds one
// subkey, the user's login name, which is HKEY_CURRENT_USER; HKEY_DYN_DATA
// lives in this process's memory only. A store that cannot be opened for
// writing is read as it is (or as empty when it cannot be read either):
// opening a key there with any right to change it is refused (status 5).
//
// Every change is one SQLite transaction (WAL journal, busy timeout), so
// processes share a store safely and a process killed while writing loses
// that write only.
#pragma once

#include "di/DIWin32Types.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace di::detail::posixreg {

class Store;

/// What a query of a key's information gives (RegQueryInfoKey's counts).
struct KeyInfo {
    unsigned long subkeys = 0;
    unsigned long longestSubkeyName = 0;  ///< UTF-16 units
    unsigned long longestSubkeyClass = 0; ///< UTF-16 units
    unsigned long values = 0;
    unsigned long longestValueName = 0; ///< UTF-16 units
    unsigned long longestData = 0;      ///< bytes as stored
    std::uint64_t written = 0;          ///< FILETIME ticks
};

/// True for the six roots a DIRegKey wraps (not HKEY_PERFORMANCE_DATA).
bool IsRoot(HKEY key);

long OpenKey(HKEY parent, const char* subkey, unsigned long access, HKEY* out);
long CreateKey(HKEY parent, const char* subkey, const char* class_name, unsigned long access,
               HKEY* out);
/// Frees a key OpenKey or CreateKey made; roots and null are ignored.
void CloseKey(HKEY key);

long QueryValue(HKEY key, const char* name, unsigned long* type, unsigned char* data,
                unsigned long* size);
long SetValue(HKEY key, const char* name, unsigned long type, const unsigned char* data,
              unsigned long size);
long DeleteValue(HKEY key, const char* name);
long EnumValue(HKEY key, unsigned long index, char* name, unsigned long* name_size,
               unsigned long* type, unsigned char* data, unsigned long* data_size);
long EnumKey(HKEY key, unsigned long index, char* name, unsigned long* name_size, char* class_name,
             unsigned long* class_size, std::uint64_t* written);
long QueryInfoKey(HKEY key, char* class_name, unsigned long* class_size, KeyInfo* info);
/// Deletes subkey when it has no subkeys (else status 5).
long DeleteKey(HKEY key, const char* subkey);
/// Deletes subkey and everything below it, in one transaction.
long DeleteTree(HKEY key, const char* subkey);

/// How often the key's values (values) and subkeys (names) changed, summed
/// over its tree with tree: a watch compares them. 1018 when the key was
/// deleted.
long ChangeCounts(HKEY key, bool tree, std::int64_t& values, std::int64_t& names);
/// The word the key's store's writers bump after every change (see
/// Futex.h's generation words); null when there is none to sleep on.
std::atomic<std::uint32_t>* ChangeWord(HKEY key, bool& privateWord);

/// The longest names the store takes, in UTF-16 units, the deepest key
/// and the largest value data, in bytes as stored.
constexpr std::size_t kMaxKeyNameUnits = 255;
constexpr std::size_t kMaxValueNameUnits = 16383;
constexpr unsigned kMaxDepth = 512;
constexpr unsigned long kMaxValueData = 64ul << 20;

} // namespace di::detail::posixreg
