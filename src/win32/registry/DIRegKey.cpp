// DIRegKey: construction, opening, creating, copying and letting go of keys,
// the error-state table and the once-per-process platform choice.
#include "di/DIRegKey.h"

#include "di/DICriticalSection.h"

#include "internal/FirstUse.h"

#include <windows.h>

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

// The library's own statuses, numbered like the Win32 errors they resemble.
const long kSizeMismatch = 1; // ERROR_INVALID_FUNCTION
const long kNoKey = 4;        // ERROR_TOO_MANY_OPEN_FILES

// The error state that means "holds no key".
const int kNoKeyState = 4;

// Releases a key that the library opened or created.
void CloseKey(const HKEY& key) {
    if (key)
        RegCloseKey(key);
}

// The handles of the six predefined roots. On x86_64 they are the
// sign-extended values of the Windows headers, so compare with those.
bool IsPredefinedRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_CURRENT_CONFIG || key == HKEY_DYN_DATA;
}

// The platform choice, made by the first key of the process that can make
// it; s_OS and s_DeleteKey are read only after it.
di::detail::FirstUse s_platformChosen;

} // namespace

DI_OS_platform DIRegKey::s_OS = DI_OS_other;
DIRegKey::delete_strategy DIRegKey::s_DeleteKey = nullptr;

DIRegKey::DIRegKey() : DIErrorState(kNoKeyState, kInvalidText), ref_(new DIRefCounted<HKEY>) {
    CheckOS();
}

DIRegKey::DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access)
    : ref_(new DIRefCounted<HKEY>) {
    CheckOS();
    if (parent.ErrorState() == kNoKeyState) {
        DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
        return;
    }
    OpenRegistryKey(parent.Key(), subkey, access);
}

DIRegKey::DIRegKey(const DIRegKey& parent, const RWCString& subkey, int access,
                   const RWCString& class_name, SECURITY_ATTRIBUTES* security)
    : ref_(new DIRefCounted<HKEY>) {
    CheckOS();
    CreateRegistryKey(parent.ParentKey(), subkey, class_name, access, security);
}

DIRegKey::DIRegKey(const DIRegKey& other)
    : DIErrorState(kNoKeyState, kInvalidText),
      ref_(other.ErrorState() == kNoKeyState ? new DIRefCounted<HKEY>
                                             : new DIRefCounted<HKEY>(*other.ref_)) {
    if (other.ErrorState() != kNoKeyState)
        DIErrorState::operator=(other);
}

DIRegKey::DIRegKey(HKEY root) : ref_(new DIRefCounted<HKEY>) {
    CheckOS();
    if (root && !IsPredefinedRoot(root))
        throw DIRegKeyE(__FILE__, __LINE__, 6L, nullptr);
    {
        DICriticalSection hold(*ref_);
        ref_->Value(root);
    }
    if (!root)
        DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

DIRegKey::~DIRegKey() {
    Close();
}

DIRegKey& DIRegKey::operator=(const DIRegKey& other) {
    if (&other != this)
        Duplicate(other);
    return *this;
}

int DIRegKey::Open(HKEY parent, const RWCString& subkey, int access) {
    // parent may be the very key let go of here: it stays open until the
    // new key is.
    const DIRefCounted<HKEY> previous(*ref_);
    Close();
    OpenRegistryKey(parent, subkey, access);
    return ErrorState() == 0 ? 1 : 0;
}

DIRegKey DIRegKey::Open(const RWCString& subkey, int access) const {
    return DIRegKey(*this, subkey, access);
}

int DIRegKey::Create(HKEY parent, const RWCString& subkey, int access, const RWCString& class_name,
                     SECURITY_ATTRIBUTES* security) {
    const DIRefCounted<HKEY> previous(*ref_); // as in Open
    Close();
    CreateRegistryKey(parent, subkey, class_name, access, security);
    return ErrorState() == 0 ? 1 : 0;
}

DIRegKey DIRegKey::Create(const RWCString& subkey, int access, const RWCString& class_name,
                          SECURITY_ATTRIBUTES* security) {
    DIRegKey result;
    if (ErrorState() == kNoKeyState)
        return result;
    HKEY created = nullptr;
    const long status = CreateRegistryKey(Key(), subkey, class_name, access, created, security);
    SetErrorState(status);
    if (status == ERROR_SUCCESS) {
        result.Adopt(created);
        result.DIErrorState::SetErrorState(0, nullptr);
    }
    return result;
}

HKEY DIRegKey::Key() const {
    return ref_->Value();
}

void DIRegKey::Key(HKEY const key) {
    ref_->Value(key);
}

void DIRegKey::Close() {
    if (ErrorState() == kNoKeyState)
        return;
    ref_->DeleteReference();
    DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

void DIRegKey::Invalidate() {
    if (ErrorState() == kNoKeyState)
        return;
    ref_->Value(nullptr);
    DIErrorState::SetErrorState(kNoKeyState, kInvalidText);
}

void DIRegKey::Duplicate(const DIRegKey& other) {
    Close();
    if (other.ErrorState() == kNoKeyState)
        return;
    *ref_ = *other.ref_;
    if (&other != this)
        DIErrorState::operator=(other);
}

void DIRegKey::EvaluateStatus(long status) {
    switch (status) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_PATHNAME:
        throw DIRegKeyE(__FILE__, __LINE__, status, nullptr);
    default:
        SetErrorState(status);
        if (status != ERROR_SUCCESS)
            ref_->Value(nullptr);
    }
}

void DIRegKey::SetErrorState(long status) {
    int code;
    const char* text;
    switch (status) {
    case ERROR_SUCCESS:
        code = 0, text = nullptr;
        break;
    case kSizeMismatch:
    case ERROR_MORE_DATA:
        code = 1, text = kSizeText;
        break;
    case ERROR_ACCESS_DENIED:
        code = 2, text = kAccessText;
        break;
    case ERROR_FILE_NOT_FOUND:
        if (Key())
            code = 3, text = kNoValueText;
        else
            code = 4, text = kBadPathText;
        break;
    case ERROR_NO_MORE_ITEMS:
        code = 3, text = kNoMoreText;
        break;
    case ERROR_KEY_DELETED:
        code = 3, text = kDeletedText;
        break;
    case ERROR_BAD_PATHNAME:
        code = 4, text = kBadPathText;
        break;
    case kNoKey:
    case ERROR_INVALID_HANDLE:
        code = 4, text = kInvalidText;
        break;
    default:
        code = 5, text = kUnknownText;
    }
    DIErrorState::SetErrorState(code, text);
}

int DIRegKey::IsFatal() const {
    return ErrorState() >= 4 ? 1 : 0;
}

void DIRegKey::CheckOS() {
    s_platformChosen.Run([this] {
        DoCheckOS();
        return s_OS != DI_OS_other; // no choice here: the next key asks again
    });
}

void DIRegKey::DoCheckOS() {
    switch (DIOSPlatform()) {
    case DI_OS_win95:
        s_DeleteKey = &DIRegKey::DoCheckedDeleteKey;
        s_OS = DI_OS_win95;
        break;
    case DI_OS_winnt:
        s_DeleteKey = &DIRegKey::DoDeleteKey;
        s_OS = DI_OS_winnt;
        break;
    default:
        break;
    }
}

void DIRegKey::OpenRegistryKey(HKEY parent, const RWCString& subkey, int access) {
    HKEY opened = nullptr;
    const long status = OpenRegistryKey(parent, subkey, access, opened);
    EvaluateStatus(status);
    if (status == ERROR_SUCCESS)
        Adopt(opened);
}

long DIRegKey::OpenRegistryKey(HKEY parent, const RWCString& subkey, int access, HKEY& out) {
    const long status = RegOpenKeyExA(parent, subkey.data(), 0, REGSAM(access), &out);
    if (status != ERROR_SUCCESS)
        out = nullptr;
    return status;
}

void DIRegKey::CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                                 int access, SECURITY_ATTRIBUTES* security) {
    HKEY created = nullptr;
    const long status = CreateRegistryKey(parent, subkey, class_name, access, created, security);
    EvaluateStatus(status);
    if (status == ERROR_SUCCESS)
        Adopt(created);
}

long DIRegKey::CreateRegistryKey(HKEY parent, const RWCString& subkey, const RWCString& class_name,
                                 int access, HKEY& out, SECURITY_ATTRIBUTES* security) {
    DWORD disposition = 0;
    const long status =
        RegCreateKeyExA(parent, subkey.data(), 0, const_cast<char*>(class_name.data()),
                        REG_OPTION_NON_VOLATILE, REGSAM(access), security, &out, &disposition);
    if (status != ERROR_SUCCESS)
        out = nullptr;
    return status;
}

void DIRegKey::Adopt(HKEY key) {
    try {
        ref_->Value(key, &CloseKey);
    } catch (...) {
        RegCloseKey(key);
        throw;
    }
}

HKEY DIRegKey::ParentKey() const {
    return ErrorState() == kNoKeyState ? nullptr : Key();
}
