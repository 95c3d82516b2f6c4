// DIRegKey is an open key of the Windows registry. It opens and creates
// subkeys below another DIRegKey or a raw HKEY, reads and writes typed and
// raw values, enumerates values and subkeys, deletes subkeys, and gives the
// six predefined roots and the well-known keys where an application keeps
// its settings (Software\ZEM\<product>[\<version>]\<application>).
//
// Copies share one key: it is cheap to copy and to return by value, and a
// key the library opened or created is closed when the last copy lets go of
// it. The predefined roots and handles given through Key(HKEY) are never
// closed.
//
// Failures that leave no usable key at the moment of opening or creating (no
// such subkey, access refused, no parent key) throw DIRegKeyE. Everything
// else is recorded in the inherited error state (key_state names its
// codes), which tests true after a success:
//   0  the last operation succeeded
//   1  the data does not fit, or differs from the size asked for
//   2  access refused
//   3  no such value, no more items, or the key has been deleted
//   4  the object holds no usable key (default-made, closed, failed open)
//   5  a registry status this class does not know
// Codes 4 and 5 are fatal: value operations refuse to run on such a key.
//
// One DIRegKey object is used by one thread at a time; copies that share a
// key may be used, copied and destroyed on different threads at once.
//
// On POSIX systems the registry is one SQLite store per root, shared safely
// by every process of the user (each change is one transaction; a process
// killed while writing loses that write only): HKEY_CURRENT_USER is
// $XDG_CONFIG_HOME/di/registry/current_user.db (~/.config/... without it),
// HKEY_LOCAL_MACHINE is local_machine.db in $DI_REGISTRY_MACHINE_DIR (else
// /var/lib/di/registry). Names compare without case as on Windows (each
// UTF-16 unit by Unicode's simple upper case; letters beyond the basic plane
// do not fold), texts are UTF-8 and stored as UTF-16LE, as Windows stores
// them; bytes that are not UTF-8 are kept and read back as they were. The
// constants <windows.h> gives (REG_SZ, KEY_READ, HKEY_CURRENT_USER, ...)
// come from di/DIRegKeyConstants.h there.
//
// Example: examples/registry/main.cpp
#pragma once

#include "di/DIErrorState.h"
#include "di/DIExport.h"
#include "di/DIOSInfo.h"
#include "di/DIRefCounted.h"
#include "di/DIRegKeyConstants.h"
#include "di/DIRegKeyE.h"
#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"

#include "di/DIWin32Types.h"

#include <memory>

class DI_API DIRegKey : public DIErrorState {
public:
    /// How a raw read treats stored data shorter than the buffer.
    enum buffer_size {
        any_size = 0,  ///< shorter data is fine
        exact_size = 1 ///< the data must fill the buffer exactly
    };
    /// Whether %NAME% references in REG_EXPAND_SZ texts are expanded.
    enum expand_type {
        expand = 0,   ///< expand them
        no_expand = 1 ///< return the text as stored
    };
    /// The six predefined roots.
    enum predefined_key {
        classes = 0,        ///< HKEY_CLASSES_ROOT
        current_config = 1, ///< HKEY_CURRENT_CONFIG
        current_user = 2,   ///< HKEY_CURRENT_USER
        dynamic_data = 3,   ///< HKEY_DYN_DATA
        local_machine = 4,  ///< HKEY_LOCAL_MACHINE
        users = 5           ///< HKEY_USERS
    };
    /// Where an application's keys live; every value but 1 means per_user.
    enum root_key {
        per_user = 0,   ///< below HKEY_CURRENT_USER
        per_machine = 1 ///< below HKEY_LOCAL_MACHINE
    };
    /// The codes ErrorState() reports; state_no_key and state_unknown are
    /// fatal: value operations refuse to run on such a key.
    enum key_state {
        state_ok = 0,      ///< the last operation succeeded
        state_size = 1,    ///< the data does not fit, or differs from the size asked for
        state_access = 2,  ///< access refused (or a key with subkeys kept)
        state_missing = 3, ///< no such value, no more items, or the key has been deleted
        state_no_key = 4,  ///< the object holds no usable key (default-made, closed, failed open)
        state_unknown = 5  ///< a registry status this class does not know
    };

    // ---- Keys -------------------------------------------------------------

    /// Holds no key: error state 4, "the key is invalid".
    DIRegKey();
    /// Opens subkey below parent with the access mask (KEY_ALL_ACCESS,
    /// KEY_READ, ...). Throws DIRegKeyE: invalid_subkey_name (no such
    /// subkey, bad path), access_denied, invalid_parent_key. A parent that
    /// holds no key (state 4) gives state 4 without throwing. subkey ends
    /// at its first NUL.
    DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access);
    /// Creates subkey below parent (non-volatile, with the class text and
    /// security attributes), or opens it when it exists. Throws DIRegKeyE as
    /// the opening constructor; a parent that holds no key throws
    /// invalid_parent_key. subkey and class_name end at their first NUL.
    /// A name part above 255 UTF-16 units, or a key deeper than 512
    /// levels, gives state 5. On POSIX systems security is not used (the
    /// stores keep no security descriptors), and a store that cannot be
    /// written refuses any right to change a key: access_denied.
    DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access,
             const RWCString& class_name, SECURITY_ATTRIBUTES* security);
    /// Shares other's key and takes over its error state; a copy of an
    /// object that holds no key (state 4) holds none either. A copy of a key
    /// costs one atomic increment.
    DIRegKey(const DIRegKey& other)
        : DIErrorState(other), ref_(other.ref_), valueNameSize_(other.valueNameSize_),
          subkeyNameSize_(other.subkeyNameSize_), subkeyClassSize_(other.subkeyClassSize_) {
        if (ErrorState() == 4)
            HoldNothing();
    }
    /// Lets go of the key (closing it when this was the last copy of a key
    /// the library opened). Never throws.
    ~DIRegKey() = default;
    /// Lets go of this key and shares other's; nothing when other is this.
    DIRegKey& operator=(const DIRegKey& other);

    /// Lets go of this key, then opens subkey below the raw parent. 1 when
    /// the error state is then 0, else 0. Throws DIRegKeyE as the opening
    /// constructor; the object then holds no key (state 4). subkey ends at
    /// its first NUL.
    int Open(HKEY parent, const RWCString& subkey, int access);
    /// DIRegKey(*this, subkey, access); subkey ends at its first NUL.
    DIRegKey Open(const RWCString& subkey, int access) const;
    /// Lets go of this key, then creates or opens subkey below the raw
    /// parent. 1 when the error state is then 0. Throws as Open. subkey and
    /// class_name end at their first NUL.
    int Create(HKEY parent, const RWCString& subkey, int access, const RWCString& class_name,
               SECURITY_ATTRIBUTES* security);
    /// Creates or opens subkey below this key without throwing: this
    /// object's error state reports the outcome, and the result holds the
    /// new key (state 0) or, on failure or when this object holds no key,
    /// nothing (state 4). subkey and class_name end at their first NUL.
    DIRegKey Create(const RWCString& subkey, int access, const RWCString& class_name,
                    SECURITY_ATTRIBUTES* security);

    // ---- Values (name "" is the key's default value) -----------------------
    // Every operation returns 1 on success and 0 on failure, with the reason
    // in the error state; none throws. On a fatal key (state 4 or 5) reads
    // and writes return 0 at once and leave everything unchanged.

    /// Raw read into buffer: on entry size is the buffer's size; afterwards
    /// size and type are what the registry reported (also on failure, once
    /// the registry was asked). A null buffer asks for size and type only.
    /// With exact_size, stored data of another size fails with state 1. name
    /// ends at its first NUL.
    int Read(const RWCString& name, void* buffer, unsigned long& size, unsigned long& type,
             buffer_size mode);
    /// A REG_DWORD of exactly 4 bytes. Another type of 4 bytes gives 0 with
    /// state 0. value is set only when the result is 1. name ends at its
    /// first NUL.
    /// On POSIX systems, whose unsigned long has 64 bits, value gets the
    /// DWORD's 32 bits.
    int Read(const RWCString& name, unsigned long& value);
    /// A REG_BINARY truth value of 1 to 4 bytes: value becomes 1 or 0. Data
    /// shorter than 4 bytes is tested on its lowest four bits only. Another
    /// type, or no bytes, gives 0 with state 0. value is set only when the
    /// result is 1. name ends at its first NUL.
    int Read(const RWCString& name, int& value);
    /// A REG_SZ or REG_EXPAND_SZ text, without its final NUL; with expand,
    /// REG_EXPAND_SZ references are expanded. A REG_MULTI_SZ value gives 0
    /// and leaves its items, NUL-separated, in value; other types and
    /// failures give 0 with value unchanged. A value too large for memory
    /// gives 0 with state 1. name ends at its first NUL.
    int Read(const RWCString& name, RWCString& value, expand_type mode);
    /// A REG_MULTI_SZ list. Items after an empty one are not returned. On
    /// failure, or for another type, values is unchanged; a list too large
    /// for memory gives 0 with state 1. name ends at its first NUL.
    int Read(const RWCString& name, RWTValOrderedVector<RWCString>& values);

    /// Raw write of size bytes of data as the given registry type, as value
    /// name up to its first NUL.
    /// A value name above 16,383 UTF-16 units gives state 5. On POSIX
    /// systems exactly size bytes are kept (Windows NT adds the NUL that
    /// follows a text it was not told of), and data above 64 MiB as stored
    /// gives state 5.
    int Write(const RWCString& name, const void* data, unsigned long size, unsigned long type);
    /// A REG_DWORD, as value name up to its first NUL.
    /// On POSIX systems the low 32 bits of value are stored.
    int Write(const RWCString& name, unsigned long value);
    /// A REG_BINARY of the 4 bytes of value (not reduced to 0 or 1); name
    /// ends at its first NUL.
    int Write(const RWCString& name, int value);
    /// The text with one NUL: REG_EXPAND_SZ when expand is not 0, else REG_SZ;
    /// name ends at its first NUL.
    int Write(const RWCString& name, const RWCString& value, int expand);
    /// A REG_MULTI_SZ: each item and a NUL, then one more NUL; name ends at
    /// its first NUL.
    int Write(const RWCString& name, const RWTValOrderedVector<RWCString>& values);
    /// Deletes value name (up to its first NUL); on a key that holds
    /// nothing, state 4.
    int DeleteValue(const RWCString& name);

    // ---- Enumeration and deletion -------------------------------------------

    /// The value at position index: its name, type and data, with the size
    /// rules of the raw read. Past the last value: 0 with state 3. The name
    /// is read whole, whatever lengths the key information reports. On
    /// POSIX systems values come in the order they were first written, as
    /// Windows NT keeps them.
    int Read(unsigned long index, RWCString& name, void* buffer, unsigned long& size,
             unsigned long& type, buffer_size mode);
    /// The subkey at position index: its name, class text and last write
    /// time, read whole whatever lengths the key information reports. Past
    /// the last subkey: 0 with state 3. Subkeys come sorted by their names
    /// without case, as Windows sorts them.
    int Read(unsigned long index, RWCString& name, RWCString& class_name, FILETIME& last_write);
    /// Deletes subkey of this key when it has no subkeys of its own (else 0
    /// with state 2). On the Windows 95 family the subkey is first opened
    /// to look at it, so there a missing subkey throws DIRegKeyE
    /// invalid_subkey_name; on the NT family it gives 0 with state 3. subkey
    /// ends at its first NUL.
    /// On POSIX systems the registry acts as the NT family's.
    int DeleteKey(const RWCString& subkey);

    // ---- Extensions: whole values, 64-bit values, trees ---------------------
    // Beside the classic members; the view bits (KEY_WOW64_32KEY,
    // KEY_WOW64_64KEY) work through any access mask given to the opening
    // and creating members (on POSIX systems one store serves both views,
    // as on a system without redirection).

    /// The whole raw data of value name and its type, into a buffer that
    /// grows to fit. 1 on success; 0 with the error state set (3 no such
    /// value, 1 data that keeps growing or does not fit memory), data
    /// unchanged. name ends at its first NUL.
    int ReadData(const RWCString& name, RWCString& data, unsigned long& type);
    /// The value at position index, whole: its name, data and type. Past the
    /// last value: 0 with state 3; name and data are unchanged on failure.
    int ReadData(unsigned long index, RWCString& name, RWCString& data, unsigned long& type);
    /// A REG_QWORD of exactly 8 bytes. Another type of 8 bytes gives 0 with
    /// state 0. value is set only when the result is 1. name ends at its
    /// first NUL.
    int ReadQword(const RWCString& name, unsigned long long& value);
    /// A REG_QWORD, as value name up to its first NUL.
    int WriteQword(const RWCString& name, unsigned long long value);
    /// Deletes subkey (a path below this key, up to its first NUL) with every key below it,
    /// depth first. A registry link is never followed: the link itself is
    /// deleted. view is KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0 (other bits
    /// are ignored). 1 on success; else 0, status the system's status and
    /// failed the path (from subkey on) of the first key that could not be
    /// opened or deleted, with the error state 3 (no such key) or 2 (any
    /// other reason); what was deleted before it stays deleted. On POSIX
    /// systems the tree goes in one transaction, whole or not at all, and
    /// failed is then subkey.
    int DeleteTree(const RWCString& subkey, int view, RWCString& failed, long& status);

    // ---- Predefined roots and well-known keys -------------------------------

    /// The process-wide root objects, made on first use (under the named
    /// mutex "DIRegKeyPredefinedKey<digit>") and kept until the library is
    /// unloaded. May throw DIMutexE or std::bad_alloc on first use only.
    /// On POSIX systems each process makes its own under a lock of its own
    /// (no named mutex, so no DIMutexE). There HKEY_CLASSES_ROOT is the
    /// machine store's Software\Classes (the per-user classes are not
    /// merged in), HKEY_CURRENT_CONFIG its
    /// System\CurrentControlSet\Hardware Profiles\Current, HKEY_USERS
    /// holds one subkey, the user's login name, which is HKEY_CURRENT_USER
    /// (it takes no other subkey or value), and HKEY_DYN_DATA lives in the
    /// process's memory only.
    static const DIRegKey& Classes();
    static const DIRegKey& CurrentConfig();
    static const DIRegKey& CurrentUser();
    static const DIRegKey& DynamicData();
    static const DIRegKey& LocalMachine();
    static const DIRegKey& Users();

    /// HKEY_CLASSES_ROOT\CLSID, opened for reading (query and enumerate).
    static DIRegKey CLSIDKey();
    /// Software\ZEM below HKEY_LOCAL_MACHINE (per_machine) or
    /// HKEY_CURRENT_USER (any other value), with full access. Throws
    /// DIRegKeyE when it cannot be opened (invalid_subkey_name when missing).
    static DIRegKey CompanyKey(root_key r);
    /// The company key's subkey named by the program's ProductName, per
    /// machine followed by \ProductVersion. Throws DIVersionInfoE when the
    /// program has no version resource, DIRegKeyE as CompanyKey. On POSIX
    /// systems the names come from the block di_add_version_info (CMake)
    /// embeds in the program.
    static DIRegKey ProductKey(root_key r);
    /// The product key's subkey named by the program's FileDescription.
    /// Throws as ProductKey.
    static DIRegKey AppKey(root_key r);

protected:
    /// Wraps one of the six predefined roots, or nothing (state 4) for the
    /// null key. Any other handle throws DIRegKeyE invalid_parent_key. The
    /// handle is never closed.
    explicit DIRegKey(HKEY root);
    /// The key held; null when there is none.
    HKEY Key() const;
    /// Installs key, which the library will never close; a key it opened
    /// that only this object held is closed. The error state is left as it is.
    void Key(HKEY const key);

private:
    typedef int (DIRegKey::*delete_strategy)(const RWCString& subkey);

    void Close();
    /// Lets go of a key shared by copying and holds none: state 4.
    void HoldNothing();
    void Invalidate();
    void Duplicate(const DIRegKey& other);
    void EvaluateStatus(long status);
    void SetErrorState(long status);
    int IsFatal() const;
    void CheckOS();
    void DoCheckOS();
    void OpenRegistryKey(HKEY parent, const RWCString& subkey, int access);
    long OpenRegistryKey(HKEY parent, const RWCString& subkey, int access, HKEY& out);
    void CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                           int access, SECURITY_ATTRIBUTES* security);
    long CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                           int access, HKEY& out, SECURITY_ATTRIBUTES* security);
    /// Takes over key, which this object opened and will close when its
    /// last copy lets go.
    void Adopt(HKEY key);
    /// The key handed to the platform: null when the state is 4.
    HKEY ParentKey() const;

    int Read(const RWCString& name, RWCString& value, unsigned long& type);

    int DoDeleteKey(const RWCString& subkey);
    int DoCheckedDeleteKey(const RWCString& subkey);

    static DIRegKey& PredefinedKey(predefined_key k);
    static void InitializePredefinedKey(predefined_key k);
    static void InitializeClassesRoot();
    static void InitializeCurrentConfig();
    static void InitializeCurrentUser();
    static void InitializeDynamicData();
    static void InitializeLocalMachine();
    static void InitializeUsers();
    static RWCString CLSIDSubkeyName();

    static DI_OS_platform s_OS;
    static delete_strategy s_DeleteKey;
    static DIRegKey* s_vpPredefinedKeys[6];

    /// Forgets the enumeration sizes (the key held changes).
    void ForgetSizes() { valueNameSize_ = subkeyNameSize_ = subkeyClassSize_ = 0; }

    DIRefCounted<HKEY> ref_; // shared with every copy of the key
    // The first buffers of the enumerations, in bytes with the NUL: sized
    // from the key's information when an enumeration begins, raised when a
    // name did not fit; 0 until then. One object is used by one thread at a
    // time, so they need no lock.
    unsigned long valueNameSize_ = 0;
    unsigned long subkeyNameSize_ = 0;
    unsigned long subkeyClassSize_ = 0;
};
