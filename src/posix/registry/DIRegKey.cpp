// DIRegKey on POSIX systems: construction, opening, creating, copying and
// letting go of keys, the error-state table and the platform choice, over
// the SQLite stores of RegStore.h.
#include "di/DIRegKey.h"

#include "di/DICriticalSection.h"

#include "internal/FirstUse.h"
#include "internal/Win32Status.h"
#include "posix/registry/RegStore.h"

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;

namespace {

const char kSizeText[] =
    "the requested data isn't the same size as, or won't fit in, the buffer provided";
const char kAccessText[] = "you don't have sufficient access rights for the desired operation";
const char kNoValueText[] = "the value does not exist";
const char kNoMoreText[] = "there is no more data left to read";
const char kDeletedText[] = "the key has been deleted";
const char kBadPathText[] = "invalid key path";
const char kInvalidText[] = "the key is invalid";
const char kUnknownText[] = "Unrecognized registry API error code";

// The error state that means "holds no key".
const int kNoKeyState = DIRegKey::state_no_key;

// The release function of a key the library opened or created: its owner
// closes it (and never a predefined root).
void CloseKey(const HKEY& key) {
    posixreg::CloseKey(key);
}

// The six roots a DIRegKey may wrap: the predefined keys but the
// performance data.
bool IsPredefinedRoot(HKEY key) {
    return posixreg::IsRoot(key);
}

// The platform choice, made by the first key of the process that can make
// it; s_OS and s_DeleteKey are read only after it.
di::detail::FirstUse s_platformChosen;

} // namespace

DI_OS_platform DIRegKey::s_OS = DI_OS_other;
DIRegKey::delete_strategy DIRegKey::s_DeleteKey = nullptr;

DIRegKey::DIRegKey() : DIErrorState(kNoKeyState, kInvalidText) {
    CheckOS();
}

DIRegKey::DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access) {
    CheckOS();
    if (parent.ErrorState() == kNoKeyState) {
        DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
        return;
    }
    OpenRegistryKey(parent.Key(), subkey, access);
}

DIRegKey::DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access,
                   const RWCString& class_name, SECURITY_ATTRIBUTES* security) {
    CheckOS();
    CreateRegistryKey(parent.ParentKey(), subkey, class_name, access, security);
}

DIRegKey::DIRegKey(HKEY root) {
    CheckOS();
    if (root && !IsPredefinedRoot(root))
        throw DIRegKeyE(__FILE__, __LINE__, win32::kInvalidHandle, nullptr);
    {
        DICriticalSection hold(ref_);
        ref_.Value(root);
    }
    if (!root)
        DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

DIRegKey& DIRegKey::operator=(const DIRegKey& other) {
    if (&other != this)
        Duplicate(other);
    return *this;
}

int DIRegKey::Open(HKEY parent, const RWCString& subkey, int access) {
    // parent may be the very key let go of here: it stays open until the
    // new key is.
    const DIRefCounted<HKEY> previous(ref_);
    Close();
    OpenRegistryKey(parent, subkey, access);
    return ErrorState() == DIRegKey::state_ok ? 1 : 0;
}

DIRegKey DIRegKey::Open(const RWCString& subkey, int access) const {
    return DIRegKey(*this, subkey, access);
}

int DIRegKey::Create(HKEY parent, const RWCString& subkey, int access, const RWCString& class_name,
                     SECURITY_ATTRIBUTES* security) {
    const DIRefCounted<HKEY> previous(ref_); // as in Open
    Close();
    CreateRegistryKey(parent, subkey, class_name, access, security);
    return ErrorState() == DIRegKey::state_ok ? 1 : 0;
}

DIRegKey DIRegKey::Create(const RWCString& subkey, int access, const RWCString& class_name,
                          SECURITY_ATTRIBUTES* security) {
    DIRegKey result;
    if (ErrorState() == kNoKeyState)
        return result;
    HKEY created = nullptr;
    const long status = CreateRegistryKey(Key(), subkey, class_name, access, created, security);
    SetErrorState(status);
    if (status == win32::kSuccess) {
        result.Adopt(created);
        result.DIErrorState::SetErrorState(DIRegKey::state_ok, nullptr);
    }
    return result;
}

HKEY DIRegKey::Key() const {
    return ref_.Value();
}

void DIRegKey::Key(HKEY const key) {
    ForgetSizes();
    ref_.Value(key);
}

void DIRegKey::Close() {
    if (ErrorState() == kNoKeyState)
        return;
    ForgetSizes();
    ref_.DeleteReference();
    DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

void DIRegKey::HoldNothing() {
    ref_ = DIRefCounted<HKEY>();
    ForgetSizes();
    DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

void DIRegKey::Invalidate() {
    if (ErrorState() == kNoKeyState)
        return;
    ForgetSizes();
    ref_.Value(nullptr);
    DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

void DIRegKey::Duplicate(const DIRegKey& other) {
    Close();
    if (other.ErrorState() == kNoKeyState)
        return;
    ref_ = other.ref_;
    if (&other != this) {
        DIErrorState::operator=(other);
        valueNameSize_ = other.valueNameSize_;
        subkeyNameSize_ = other.subkeyNameSize_;
        subkeyClassSize_ = other.subkeyClassSize_;
    }
}

void DIRegKey::EvaluateStatus(long status) {
    switch (status) {
    case win32::kFileNotFound:
    case win32::kAccessDenied:
    case win32::kInvalidHandle:
    case win32::kBadPathname:
        throw DIRegKeyE(__FILE__, __LINE__, status, nullptr);
    default:
        SetErrorState(status);
        if (status != win32::kSuccess) {
            ForgetSizes();
            ref_.Value(nullptr);
        }
    }
}

void DIRegKey::SetErrorState(long status) {
    int code;
    const char* text;
    switch (status) {
    case win32::kSuccess:
        code = DIRegKey::state_ok, text = nullptr;
        break;
    case win32::kSizeMismatch:
    case win32::kMoreData:
        code = DIRegKey::state_size, text = kSizeText;
        break;
    case win32::kAccessDenied:
        code = DIRegKey::state_access, text = kAccessText;
        break;
    case win32::kFileNotFound:
        if (Key())
            code = DIRegKey::state_missing, text = kNoValueText;
        else
            code = DIRegKey::state_no_key, text = kBadPathText;
        break;
    case win32::kNoMoreItems:
        code = DIRegKey::state_missing, text = kNoMoreText;
        break;
    case win32::kKeyDeleted:
        code = DIRegKey::state_missing, text = kDeletedText;
        break;
    case win32::kBadPathname:
        code = DIRegKey::state_no_key, text = kBadPathText;
        break;
    case win32::kNoKey:
    case win32::kInvalidHandle:
        code = DIRegKey::state_no_key, text = kInvalidText;
        break;
    default:
        code = DIRegKey::state_unknown, text = kUnknownText;
    }
    DIErrorState::SetErrorState(code, text);
}

int DIRegKey::IsFatal() const {
    return ErrorState() >= DIRegKey::state_no_key ? 1 : 0;
}

void DIRegKey::CheckOS() {
    s_platformChosen.Run([this] {
        DoCheckOS();
        return true;
    });
}

// The stores of RegStore.h act as the NT family's registry (a key with
// subkeys is kept by the store itself), whatever the system reports.
void DIRegKey::DoCheckOS() {
    s_DeleteKey = &DIRegKey::DoDeleteKey;
    s_OS = DI_OS_winnt;
}

void DIRegKey::OpenRegistryKey(HKEY parent, const RWCString& subkey, int access) {
    HKEY opened = nullptr;
    const long status = OpenRegistryKey(parent, subkey, access, opened);
    EvaluateStatus(status);
    if (status == win32::kSuccess)
        Adopt(opened);
}

long DIRegKey::OpenRegistryKey(HKEY parent, const RWCString& subkey, int access, HKEY& out) {
    const long status =
        posixreg::OpenKey(parent, subkey.data(), static_cast<unsigned long>(access), &out);
    if (status != win32::kSuccess)
        out = nullptr;
    return status;
}

void DIRegKey::CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                                 int access, SECURITY_ATTRIBUTES* security) {
    HKEY created = nullptr;
    const long status = CreateRegistryKey(parent, subkey, class_name, access, created, security);
    EvaluateStatus(status);
    if (status == win32::kSuccess)
        Adopt(created);
}

long DIRegKey::CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                                 int access, HKEY& out, SECURITY_ATTRIBUTES* security) {
    static_cast<void>(security); // the stores keep no security descriptors
    const long status = posixreg::CreateKey(parent, subkey.data(), class_name.data(),
                                            static_cast<unsigned long>(access), &out);
    if (status != win32::kSuccess)
        out = nullptr;
    return status;
}

void DIRegKey::Adopt(HKEY key) {
    // Owned until the shared data holds it: closed if that throws. A
    // predefined root (what opening a root's empty subkey gives) is held
    // without a release function, so it is never closed.
    const bool owned = key && !IsPredefinedRoot(key);
    ForgetSizes();
    try {
        ref_.Value(key, owned ? &CloseKey : nullptr);
    } catch (...) {
        if (owned)
            posixreg::CloseKey(key);
        throw;
    }
}

HKEY DIRegKey::ParentKey() const {
    return ErrorState() == kNoKeyState ? nullptr : Key();
}
