// DIRegKeyWatch on POSIX systems: a watch compares the change counts the
// store keeps for the key (or its whole tree) with those it noted when it
// was armed, and sleeps on the word the store's writers bump after every
// change they commit (shared by the processes of the store), so a change
// by any process wakes it. Its one handle is an object of the library's
// handle table that is signalled while a change is pending.
#include "di/DIRegKeyWatch.h"

#include "di/DIRegKeyConstants.h"

#include "internal/Win32Status.h"
#include "internal/posix/Futex.h"
#include "internal/posix/Waitable.h"
#include "posix/registry/RegStore.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace win32 = di::detail::win32;
namespace posixreg = di::detail::posixreg;
using di::detail::Taken;
using di::detail::WaitPoint;

namespace {

constexpr unsigned long kAllChanges = DIRegKeyWatch::all_changes;
constexpr long kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
constexpr long kNotEnoughMemory = 8;   // ERROR_NOT_ENOUGH_MEMORY
// The longest sleep between two looks at the store, should a wake be lost
// (a writer that could not map the store's word).
constexpr unsigned long kLookMs = 1000;

/// Reaches the key handle a DIRegKey holds.
class KeyAccess : public DIRegKey {
public:
    static HKEY Of(const DIRegKey& key) {
        const auto get = static_cast<HKEY (DIRegKey::*)() const>(&KeyAccess::Key);
        return (key.*get)();
    }
};

[[noreturn]] void Throw(long status, const char* what) {
    const RWCString text =
        RWCString(what) + " failed with system status " + RWCString(std::to_string(status).c_str());
    throw DIRegKeyE(__FILE__, __LINE__, status, text.data());
}

// The watch's object in the handle table: signalled while the key's counts
// differ from those noted when it was armed, once it was deleted, or while a
// look at the store fails (the waiter then learns why).
class WatchObject final : public di::detail::Waitable {
public:
    WatchObject(HKEY key, bool tree, unsigned long changes) noexcept
        : Waitable(di::detail::WaitableKind::other), key_(key), tree_(tree), changes_(changes) {
        word_ = posixreg::ChangeWord(key, privateWord_);
    }

    /// Notes the key's counts now; the status (1018: deleted).
    long Arm() noexcept {
        std::int64_t values = 0, names = 0;
        const long status = Counts(values, names);
        if (status != win32::kSuccess)
            return status;
        const std::lock_guard<std::mutex> hold(lock_);
        values_ = values;
        names_ = names;
        return status;
    }
    void MarkDeleted() noexcept { deleted_.store(true, std::memory_order_release); }

    Taken TryTake(WaitPoint& point) noexcept override {
        static_cast<void>(point);
        if (deleted_.load(std::memory_order_acquire))
            return Taken::yes;
        std::int64_t values = 0, names = 0;
        if (Counts(values, names) != win32::kSuccess)
            return Taken::yes;
        const std::lock_guard<std::mutex> hold(lock_);
        const bool changed = ((changes_ & DIRegKeyWatch::values) && values != values_) ||
                             ((changes_ & DIRegKeyWatch::subkeys) && names != names_);
        return changed ? Taken::yes : Taken::no;
    }
    void Snapshot(WaitPoint& point) noexcept override {
        if (word_)
            point.generation = word_->load(std::memory_order_seq_cst) & di::detail::kGenerationMask;
    }
    bool BeforeSleep(WaitPoint& point) noexcept override {
        if (!word_)
            return true; // looked at now and then
        point.word = word_;
        point.privateWord = privateWord_;
        return di::detail::ArmGeneration(*word_, point.generation, point.expected);
    }

private:
    ~WatchObject() override { posixreg::CloseKey(key_); }

    long Counts(std::int64_t& values, std::int64_t& names) noexcept {
        try {
            return posixreg::ChangeCounts(key_, tree_, values, names);
        } catch (...) {
            return kNotEnoughMemory;
        }
    }

    HKEY key_;
    bool tree_;
    unsigned long changes_;
    std::atomic<std::uint32_t>* word_ = nullptr;
    bool privateWord_ = false;
    std::mutex lock_;
    std::int64_t values_ = 0;
    std::int64_t names_ = 0;
    std::atomic<bool> deleted_{false};
};

WatchObject* ObjectOf(HANDLE handle) {
    return static_cast<WatchObject*>(di::detail::HandleObject(handle));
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
    HKEY key = nullptr;
    long status =
        posixreg::OpenKey(base, subkey_.data(),
                          KEY_NOTIFY | KEY_QUERY_VALUE | static_cast<unsigned long>(view_), &key);
    if (status != win32::kSuccess)
        return status;
    WatchObject* const object = new (std::nothrow) WatchObject(key, tree_ != 0, changes_);
    if (!object) {
        posixreg::CloseKey(key);
        return kNotEnoughMemory;
    }
    // The handle owns the object, and the object the key.
    di::detail::OwnedWaitableHandle handle(di::detail::MakeHandle(object));
    if (!handle)
        return kNotEnoughMemory;
    status = object->Arm();
    if (status != win32::kSuccess)
        return status;
    Close();
    key_ = key;
    events_[0] = handle.Release();
    deleted_ = 0;
    return win32::kSuccess;
}

void DIRegKeyWatch::Close() {
    key_ = nullptr;
    parentKey_ = nullptr;
    const di::detail::OwnedWaitableHandle closing(std::exchange(events_[0], nullptr));
    events_[1] = nullptr;
}

int DIRegKeyWatch::Wait(unsigned long timeout) {
    if (deleted_)
        return deleted;
    const di::detail::MonotonicDeadline deadline(timeout);
    WatchObject* const object = ObjectOf(events_[0]);
    if (!object)
        Throw(win32::kInvalidHandle, "Waiting on a registry watch");
    for (;;) {
        const unsigned long left = deadline.Infinite()
                                       ? kLookMs
                                       : static_cast<unsigned long>(deadline.RemainingMs(kLookMs));
        if (object->Wait(left) != Taken::no) {
            const int outcome = Collect(0);
            if (outcome >= 0)
                return outcome;
        }
        if (deadline.Passed())
            return timed_out;
    }
}

int DIRegKeyWatch::Collect(int which) {
    static_cast<void>(which); // one handle only
    if (deleted_)
        return deleted;
    WatchObject* const object = ObjectOf(events_[0]);
    if (!object)
        Throw(win32::kInvalidHandle, "Re-arming a registry watch");
    // Armed again before the caller reads the key: a change after this is
    // the next Wait's.
    const long status = object->Arm();
    if (status == win32::kKeyDeleted)
        return MarkDeleted();
    if (status != win32::kSuccess)
        Throw(status, "Re-arming a registry watch"); // still pending: counts not noted
    return changed;
}

int DIRegKeyWatch::MarkDeleted() {
    deleted_ = 1;
    // Signalled from now on, so that a wait over several objects ends on it
    // at once and its caller learns of the deletion.
    if (WatchObject* const object = ObjectOf(events_[0]))
        object->MarkDeleted();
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

// Registrations belong to no thread here.
int DIRegKeyWatch::ThreadAgnostic() {
    return 1;
}
