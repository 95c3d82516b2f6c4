// DIRegKey on POSIX systems: the six process-wide predefined roots and the
// well-known keys below them, named from the version block the program
// carries (di_add_version_info).
#include "di/DIRegKey.h"

#include "di/DIRegKeyConstants.h"
#include "di/DIVersionInfo.h"

#include "internal/FirstUse.h"

namespace {

// One item of the running program's version block (what
// di_add_version_info embeds); empty when missing.
RWCString VersionString(const char* item) {
    const DIVersionInfo info;
    RWCString value;
    info.Read(item, value, DIVersionInfo::us_english, DIVersionInfo::unicode);
    return value;
}

// The first use of each root, one per slot. Each process makes its own
// roots and they hold no system object, so no guard shared between
// processes is needed.
di::detail::FirstUse s_rootsMade[6];

} // namespace

DIRegKey* DIRegKey::s_vpPredefinedKeys[6] = {};

const DIRegKey& DIRegKey::Classes() {
    return PredefinedKey(classes);
}

const DIRegKey& DIRegKey::CurrentConfig() {
    return PredefinedKey(current_config);
}

const DIRegKey& DIRegKey::CurrentUser() {
    return PredefinedKey(current_user);
}

const DIRegKey& DIRegKey::DynamicData() {
    return PredefinedKey(dynamic_data);
}

const DIRegKey& DIRegKey::LocalMachine() {
    return PredefinedKey(local_machine);
}

const DIRegKey& DIRegKey::Users() {
    return PredefinedKey(users);
}

DIRegKey& DIRegKey::PredefinedKey(predefined_key k) {
    if (!s_rootsMade[k].Done())
        InitializePredefinedKey(k);
    return *s_vpPredefinedKeys[k];
}

// The slot is filled on return, or an exception says why not.
void DIRegKey::InitializePredefinedKey(predefined_key k) {
    static void (*const initializers[6])() = {
        &InitializeClassesRoot, &InitializeCurrentConfig, &InitializeCurrentUser,
        &InitializeDynamicData, &InitializeLocalMachine,  &InitializeUsers,
    };
    s_rootsMade[k].Run([k] {
        initializers[k]();
        return true;
    });
}

// Each root is made once per process (a construction that throws is tried
// again next time) and destroyed when the library is unloaded.
#define DI_REGKEY_ROOT_INITIALIZER(Function, slot, handle)                                         \
    void DIRegKey::Function() {                                                                    \
        static DIRegKey root(handle);                                                              \
        s_vpPredefinedKeys[slot] = &root;                                                          \
    }
DI_REGKEY_ROOT_INITIALIZER(InitializeClassesRoot, classes, HKEY_CLASSES_ROOT)
DI_REGKEY_ROOT_INITIALIZER(InitializeCurrentConfig, current_config, HKEY_CURRENT_CONFIG)
DI_REGKEY_ROOT_INITIALIZER(InitializeCurrentUser, current_user, HKEY_CURRENT_USER)
DI_REGKEY_ROOT_INITIALIZER(InitializeDynamicData, dynamic_data, HKEY_DYN_DATA)
DI_REGKEY_ROOT_INITIALIZER(InitializeLocalMachine, local_machine, HKEY_LOCAL_MACHINE)
DI_REGKEY_ROOT_INITIALIZER(InitializeUsers, users, HKEY_USERS)
#undef DI_REGKEY_ROOT_INITIALIZER

RWCString DIRegKey::CLSIDSubkeyName() {
    return RWCString("CLSID\\");
}

DIRegKey DIRegKey::CLSIDKey() {
    return DIRegKey(Classes(), CLSIDSubkeyName(), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
}

DIRegKey DIRegKey::CompanyKey(root_key r) {
    return DIRegKey(r == per_machine ? LocalMachine() : CurrentUser(), "Software\\ZEM",
                    KEY_ALL_ACCESS);
}

DIRegKey DIRegKey::ProductKey(root_key r) {
    RWCString subkey = VersionString("ProductName");
    if (r == per_machine) {
        subkey.append('\\');
        subkey.append(VersionString("ProductVersion"));
    }
    return DIRegKey(CompanyKey(r), subkey, KEY_ALL_ACCESS);
}

DIRegKey DIRegKey::AppKey(root_key r) {
    const RWCString subkey = VersionString("FileDescription");
    return DIRegKey(ProductKey(r), subkey, KEY_ALL_ACCESS);
}
