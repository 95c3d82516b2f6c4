#include "di/DIWait.h"

#include "di/DIEvent.h"
#include "di/DIHandleSync.h"
#include "di/DIRegKeyWatch.h"

#include "internal/WaitDeadline.h"

#include <windows.h>

#include <string>

namespace {

// Posted messages are left alone; only sent ones are dispatched.
constexpr DWORD kSentMessages = QS_SENDMESSAGE;

} // namespace

DIWaitItem::DIWaitItem(DIHandleSync& sync) noexcept : kind_(sync_kind), object_(&sync) {}
DIWaitItem::DIWaitItem(DIEvent& event) noexcept : kind_(event_kind), object_(&event) {}
DIWaitItem::DIWaitItem(DIRegKeyWatch& watch) noexcept : kind_(watch_kind), object_(&watch) {}
DIWaitItem::DIWaitItem(HANDLE handle) noexcept : kind_(handle_kind), object_(handle) {}

/// The handles of a list of items, in order, and what to do with the one
/// that ended a wait.
class DIWaitSet {
public:
    enum mode { any, all, any_dispatching };

    DIWaitSet(const DIWaitItem* items, std::size_t count, mode m) : items_(items), count_(count) {
        const std::size_t limit =
            m == any_dispatching ? MAXIMUM_WAIT_OBJECTS - 1 : MAXIMUM_WAIT_OBJECTS;
        if (count == 0)
            throw DIWaitE(DIWaitE::no_objects, 0, __FILE__, __LINE__, nullptr);
        if (count > limit)
            TooMany(count, limit);
        for (std::size_t i = 0; i < count; ++i) {
            const DIWaitItem& item = items[i];
            if (item.kind_ == DIWaitItem::watch_kind) {
                const auto* watch = static_cast<const DIRegKeyWatch*>(item.object_);
                // A wait for all waits on the key's own event alone: its
                // parent's changes are not the key's.
                const int handles = m == all ? 1 : watch->HandleCount();
                for (int h = 0; h < handles; ++h)
                    Add(watch->Handles()[h], i, h, limit, count);
            } else {
                Add(HandleOf(item), i, 0, limit, count);
            }
        }
    }

    DWORD Count() const { return handleCount_; }
    const HANDLE* Handles() const { return handles_; }

    /// The result for the handle at position h, signalled (abandoned when
    /// abandoned is true); index timed_out when it was only a watch's
    /// parent, with nothing to report.
    DIWaitResult Take(DWORD h, bool abandoned) {
        const std::size_t i = owners_[h];
        const DIWaitItem& item = items_[i];
        DIWaitResult result{static_cast<int>(i), abandoned ? 1 : 0};
        if (item.kind_ == DIWaitItem::sync_kind)
            static_cast<DIHandleSync*>(item.object_)->abandoned_ = result.abandoned;
        else if (item.kind_ == DIWaitItem::watch_kind &&
                 static_cast<DIRegKeyWatch*>(item.object_)->Collect(parts_[h]) < 0)
            result.index = DIWaitResult::timed_out;
        return result;
    }

    /// After a wait for all: every item was taken; each watch is armed
    /// again. The system does not say which mutex was abandoned, so with
    /// abandoned every DIHandleSync of the wait is marked.
    void TakeAll(bool abandoned) {
        for (std::size_t i = 0; i < count_; ++i) {
            const DIWaitItem& item = items_[i];
            if (item.kind_ == DIWaitItem::sync_kind)
                static_cast<DIHandleSync*>(item.object_)->abandoned_ = abandoned ? 1 : 0;
            else if (item.kind_ == DIWaitItem::watch_kind)
                static_cast<DIRegKeyWatch*>(item.object_)->Collect(0);
        }
    }

    [[noreturn]] static void Fail() {
        throw DIWaitE(DIWaitE::wait_failed, GetLastError(), __FILE__, __LINE__, nullptr);
    }

private:
    static HANDLE HandleOf(const DIWaitItem& item) {
        switch (item.kind_) {
        case DIWaitItem::sync_kind:
            return static_cast<DIHandleSync*>(item.object_)->Handle();
        case DIWaitItem::event_kind:
            return static_cast<void*>(*static_cast<DIEvent*>(item.object_));
        default:
            return static_cast<HANDLE>(item.object_);
        }
    }

    void Add(HANDLE handle, std::size_t owner, int part, std::size_t limit, std::size_t count) {
        if (!handle || handle == INVALID_HANDLE_VALUE)
            throw DIWaitE(DIWaitE::no_handle, 0, __FILE__, __LINE__, nullptr);
        if (handleCount_ == limit)
            TooMany(count, limit);
        handles_[handleCount_] = handle;
        owners_[handleCount_] = owner;
        parts_[handleCount_] = part;
        ++handleCount_;
    }

    [[noreturn]] static void TooMany(std::size_t count, std::size_t limit) {
        const std::string text = std::to_string(count) +
                                 " objects (a registry watch counts its handles) are more than "
                                 "the " +
                                 std::to_string(limit) + " handles the system waits on at once";
        throw DIWaitE(DIWaitE::too_many_objects, 0, __FILE__, __LINE__, text.c_str());
    }

    const DIWaitItem* items_;
    std::size_t count_;
    HANDLE handles_[MAXIMUM_WAIT_OBJECTS] = {};
    std::size_t owners_[MAXIMUM_WAIT_OBJECTS] = {}; // the item of each handle
    int parts_[MAXIMUM_WAIT_OBJECTS] = {};          // which of its handles it is
    DWORD handleCount_ = 0;
};

namespace {

// One wait for any of the set's handles, with sent messages dispatched when
// dispatching: a WAIT_* code for the handles (WAIT_OBJECT_0 + count never).
DWORD WaitOnce(const DIWaitSet& set, DWORD timeout, bool dispatching) {
    if (!dispatching)
        return WaitForMultipleObjects(set.Count(), set.Handles(), FALSE, timeout);
    const di::detail::WaitDeadline deadline(timeout);
    for (;;) {
        // MWMO_INPUTAVAILABLE: a message sent before the call wakes it too.
        const DWORD r = MsgWaitForMultipleObjectsEx(
            set.Count(), set.Handles(), deadline.Remaining(), kSentMessages, MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + set.Count())
            return r;
        // A message was sent: peeking dispatches every sent message and
        // removes nothing that was posted.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (deadline.Remaining() == 0)
            return WaitForMultipleObjects(set.Count(), set.Handles(), FALSE, 0);
    }
}

DIWaitResult WaitForAny(const DIWaitItem* items, std::size_t count, unsigned long timeout,
                        DIWaitSet::mode mode) {
    DIWaitSet set(items, count, mode);
    const di::detail::WaitDeadline deadline(timeout);
    for (;;) {
        const DWORD r = WaitOnce(set, deadline.Remaining(), mode == DIWaitSet::any_dispatching);
        if (r == WAIT_TIMEOUT)
            return DIWaitResult{DIWaitResult::timed_out, 0};
        if (r == WAIT_FAILED)
            DIWaitSet::Fail();
        const bool abandoned = r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + set.Count();
        const DWORD h = abandoned ? r - WAIT_ABANDONED_0 : r - WAIT_OBJECT_0;
        if (h >= set.Count())
            DIWaitSet::Fail();
        const DIWaitResult result = set.Take(h, abandoned);
        if (!result.TimedOut())
            return result;
        // Only a watch's parent changed: nothing to report, wait on.
        if (deadline.Remaining() == 0)
            return result;
    }
}

} // namespace

DIWaitResult DIWaitAny(const DIWaitItem* items, std::size_t count, unsigned long timeout) {
    return WaitForAny(items, count, timeout, DIWaitSet::any);
}

DIWaitResult DIWaitAnyDispatching(const DIWaitItem* items, std::size_t count,
                                  unsigned long timeout) {
    return WaitForAny(items, count, timeout, DIWaitSet::any_dispatching);
}

DIWaitResult DIWaitAll(const DIWaitItem* items, std::size_t count, unsigned long timeout) {
    DIWaitSet set(items, count, DIWaitSet::all);
    const DWORD r = WaitForMultipleObjects(set.Count(), set.Handles(), TRUE, timeout);
    if (r == WAIT_TIMEOUT)
        return DIWaitResult{DIWaitResult::timed_out, 0};
    if (r == WAIT_FAILED)
        DIWaitSet::Fail();
    const bool abandoned = r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + set.Count();
    if (!abandoned && r >= WAIT_OBJECT_0 + set.Count())
        DIWaitSet::Fail();
    set.TakeAll(abandoned);
    return DIWaitResult{0, abandoned ? 1 : 0};
}
