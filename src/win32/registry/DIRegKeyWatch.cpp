#include "di/DIRegKeyWatch.h"

#include "internal/RegNotifyArm.h"
#include "internal/WaitDeadline.h"
#include "internal/Win32Handles.h"
#include "internal/Win32Status.h"

#include <atomic>
#include <string>
#include <utility>

using di::detail::OwnedHandle;
using di::detail::OwnedRegKey;
namespace win32 = di::detail::win32;

namespace {

constexpr unsigned long kAllChanges = DIRegKeyWatch::all_changes;
constexpr long kInvalidParameter = 87; // ERROR_INVALID_PARAMETER

// Whether the system takes the thread-agnostic flag, for the life of the
// process.
std::atomic<int> g_threadAgnostic{di::detail::kAgnosticUnknown};

/// Reaches the key handle a DIRegKey holds.
class KeyAccess : public DIRegKey {
public:
    static HKEY Of(const DIRegKey& key) {
        const auto get = static_cast<HKEY (DIRegKey::*)() const>(&KeyAccess::Key);
        return (key.*get)();
    }
};

// One registration of key's changes that signals event; the system's status.
long Arm(HKEY key, BOOL tree, DWORD filter, HANDLE event) {
    return di::detail::ArmRegNotify(key, tree != FALSE, filter, event, g_threadAgnostic);
}

// Where the last key name of path begins (0 when it has no backslash), found
// character by character so that a double-byte character's trail byte is
// never taken for a backslash.
std::size_t LastNameStart(const char* path, std::size_t length) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == '\\')
            start = i + 1;
        else if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < length)
            ++i;
    }
    return start;
}

bool IsDeleted(HKEY key) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr) == win32::kKeyDeleted;
}

[[noreturn]] void Throw(long status, const char* what) {
    const RWCString text =
        RWCString(what) + " failed with system status " + RWCString(std::to_string(status).c_str());
    throw DIRegKeyE(__FILE__, __LINE__, status, text.data());
}

} // namespace

DIRegKeyWatch::DIRegKeyWatch(const DIRegKey& parent, const RWCString& subkey, unsigned long changes,
                             scope tree, int view)
    : parent_(parent), subkey_(subkey.data()), changes_(changes), tree_(tree == whole_tree),
      view_(view & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)) {
    const long status = Open();
    if (status != win32::kSuccess)
        throw DIRegKeyE(__FILE__, __LINE__, status, nullptr);
}

DIRegKeyWatch::~DIRegKeyWatch() {
    Close();
}

long DIRegKeyWatch::Open() {
    if (changes_ == 0 || (changes_ & ~kAllChanges) != 0)
        return kInvalidParameter;
    const HKEY base = KeyAccess::Of(parent_);
    if (!base)
        return win32::kInvalidHandle;
    OwnedRegKey key;
    long status =
        RegOpenKeyExA(base, subkey_.data(), 0,
                      KEY_NOTIFY | KEY_QUERY_VALUE | static_cast<REGSAM>(view_), key.Receive());
    if (status != win32::kSuccess)
        return status;
    OwnedHandle keyEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!keyEvent)
        return static_cast<long>(GetLastError());
    status = Arm(key.Get(), tree_, changes_, keyEvent.Get());
    if (status != win32::kSuccess)
        return status;

    // The parent below base, watched for removed subkeys: its signal is
    // the deletion where the system does not signal the key's own watchers.
    // Without one (the key is base itself, or the parent cannot be
    // watched) the key's own registration is all there is.
    OwnedRegKey parentKey;
    OwnedHandle parentEvent;
    std::size_t length = subkey_.length();
    while (length > 0 && subkey_.data()[length - 1] == '\\')
        --length;
    if (length > 0) {
        const std::size_t start = LastNameStart(subkey_.data(), length);
        const RWCString parentPath(subkey_.data(),
                                   static_cast<unsigned>(start > 0 ? start - 1 : 0));
        parentEvent.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        if (!parentEvent ||
            RegOpenKeyExA(base, parentPath.data(), 0, KEY_NOTIFY | static_cast<REGSAM>(view_),
                          parentKey.Receive()) != win32::kSuccess ||
            Arm(parentKey.Get(), FALSE, subkeys, parentEvent.Get()) != win32::kSuccess) {
            parentKey.Reset();
            parentEvent.Reset();
        }
    }

    Close();
    key_ = key.Release();
    events_[0] = keyEvent.Release();
    parentKey_ = parentKey.Release();
    events_[1] = parentEvent.Release();
    deleted_ = 0;
    return win32::kSuccess;
}

void DIRegKeyWatch::Close() {
    const OwnedRegKey key(std::exchange(key_, nullptr));
    const OwnedRegKey parentKey(std::exchange(parentKey_, nullptr));
    const OwnedHandle keyEvent(std::exchange(events_[0], nullptr));
    const OwnedHandle parentEvent(std::exchange(events_[1], nullptr));
}

int DIRegKeyWatch::Wait(unsigned long timeout) {
    if (deleted_)
        return deleted;
    const di::detail::WaitDeadline deadline(timeout);
    for (;;) {
        const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(HandleCount()), events_, FALSE,
                                               deadline.Remaining());
        if (r == WAIT_TIMEOUT)
            return timed_out;
        if (r == WAIT_FAILED)
            Throw(static_cast<long>(GetLastError()), "Waiting on a registry watch");
        const int outcome = Collect(static_cast<int>(r - WAIT_OBJECT_0));
        if (outcome >= 0)
            return outcome;
    }
}

int DIRegKeyWatch::Collect(int which) {
    if (which == 1) {
        // The key's own event, lower in the list, was not set: the parent's
        // subkeys changed, and the key was deleted or not.
        ResetEvent(events_[1]);
        if (IsDeleted(key_))
            return MarkDeleted();
        const long status = Arm(parentKey_, FALSE, subkeys, events_[1]);
        if (status == win32::kKeyDeleted) {
            // The parent went and the key is still there (a link, say):
            // watch the key alone from now on.
            const OwnedRegKey parentKey(std::exchange(parentKey_, nullptr));
            const OwnedHandle parentEvent(std::exchange(events_[1], nullptr));
        } else if (status != win32::kSuccess) {
            SetEvent(events_[1]); // still news: the next Wait tries again
            Throw(status, "Re-arming a registry watch");
        }
        return -1;
    }
    if (deleted_)
        return deleted;
    // Reset before arming again: a change after this is the new
    // registration's, and the caller reads the key only after the return.
    ResetEvent(events_[0]);
    const long status = Arm(key_, tree_, changes_, events_[0]);
    if (status == win32::kKeyDeleted)
        return MarkDeleted();
    if (status != win32::kSuccess) {
        SetEvent(events_[0]); // still news: the next Wait tries again
        Throw(status, "Re-arming a registry watch");
    }
    return changed;
}

int DIRegKeyWatch::MarkDeleted() {
    deleted_ = 1;
    // Signalled from now on, so that a wait over several objects ends on it
    // at once and its caller learns of the deletion.
    SetEvent(events_[0]);
    return deleted;
}

int DIRegKeyWatch::Reopen() {
    const long status = Open();
    if (status == win32::kFileNotFound)
        return deleted;
    if (status != win32::kSuccess)
        throw DIRegKeyE(__FILE__, __LINE__, status, nullptr);
    return changed;
}

int DIRegKeyWatch::ThreadAgnostic() {
    return g_threadAgnostic.load(std::memory_order_relaxed);
}
