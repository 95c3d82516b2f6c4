#include "di/DIRegKeyWatch.h"

#include "internal/WaitDeadline.h"
#include "internal/Win32Handles.h"
#include "internal/Win32Status.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

using di::detail::OwnedHandle;
using di::detail::OwnedRegKey;
namespace win32 = di::detail::win32;

namespace {

// REG_NOTIFY_THREAD_AGNOSTIC (Windows 8 and later): the registration is not
// ended by the end of the thread that made it.
constexpr DWORD kThreadAgnostic = 0x10000000;
constexpr unsigned long kAllChanges = DIRegKeyWatch::all_changes;
constexpr long kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
constexpr long kWaitTimeout = 258;     // WAIT_TIMEOUT
// The longest an arming on the pool thread may take before it is given up.
constexpr DWORD kPoolArmGuard = 30000;

// Whether the system takes the thread-agnostic flag: -1 not known yet, then
// 1 or 0 for the life of the process.
std::atomic<int> g_threadAgnostic{-1};

/// Reaches the key handle a DIRegKey holds.
class KeyAccess : public DIRegKey {
public:
    static HKEY Of(const DIRegKey& key) {
        const auto get = static_cast<HKEY (DIRegKey::*)() const>(&KeyAccess::Key);
        return (key.*get)();
    }
};

/// One arming handed to the pool thread; shared with it, so that a caller
/// that gives up waiting leaves it nothing freed.
struct PoolArming {
    HKEY key = nullptr;
    BOOL tree = FALSE;
    DWORD filter = 0;
    HANDLE event = nullptr;
    LONG status = 0;
    OwnedHandle done;
};

DWORD WINAPI ArmOnPoolThread(void* context) {
    const std::unique_ptr<std::shared_ptr<PoolArming>> held(
        static_cast<std::shared_ptr<PoolArming>*>(context));
    PoolArming& arming = **held;
    arming.status =
        RegNotifyChangeKeyValue(arming.key, arming.tree, arming.filter, arming.event, TRUE);
    SetEvent(arming.done.Get());
    return 0;
}

// Arms on the system pool's persistent thread, which never ends, so that
// no thread's end cancels the registration.
long ArmPersistently(HKEY key, BOOL tree, DWORD filter, HANDLE event) {
    auto arming = std::make_shared<PoolArming>();
    arming->key = key;
    arming->tree = tree;
    arming->filter = filter;
    arming->event = event;
    arming->done.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!arming->done)
        return static_cast<long>(GetLastError());
    auto context = std::make_unique<std::shared_ptr<PoolArming>>(arming);
    if (!QueueUserWorkItem(ArmOnPoolThread, context.get(), WT_EXECUTEINPERSISTENTTHREAD))
        return static_cast<long>(GetLastError());
    (void)context.release(); // the pool thread's now
    if (WaitForSingleObject(arming->done.Get(), kPoolArmGuard) != WAIT_OBJECT_0)
        return kWaitTimeout;
    return arming->status;
}

// One registration of key's changes that signals event; the system's status.
long Arm(HKEY key, BOOL tree, DWORD filter, HANDLE event) {
    const int agnostic = g_threadAgnostic.load(std::memory_order_relaxed);
    if (agnostic != 0) {
        const long status =
            RegNotifyChangeKeyValue(key, tree, filter | kThreadAgnostic, event, TRUE);
        if (status == win32::kSuccess)
            g_threadAgnostic.store(1, std::memory_order_relaxed);
        // The filter is checked before arming: an invalid parameter on first
        // use names the flag, which the system does not know.
        if (status != kInvalidParameter || agnostic == 1)
            return status;
        g_threadAgnostic.store(0, std::memory_order_relaxed);
    }
    return ArmPersistently(key, tree, filter, event);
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
