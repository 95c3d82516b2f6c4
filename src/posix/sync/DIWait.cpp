#include "di/DIWait.h"

#include "di/DIEvent.h"
#include "di/DIHandleSync.h"
#include "di/DIRegKeyWatch.h"

#include "internal/posix/Futex.h"
#include "internal/posix/SharedObject.h"
#include "internal/posix/WaitMany.h"

#include <cerrno>
#include <string>

namespace detail = di::detail;

DIWaitItem::DIWaitItem(DIHandleSync& sync) noexcept : kind_(sync_kind), object_(&sync) {}
DIWaitItem::DIWaitItem(DIEvent& event) noexcept : kind_(event_kind), object_(&event) {}
DIWaitItem::DIWaitItem(DIRegKeyWatch& watch) noexcept : kind_(watch_kind), object_(&watch) {}
DIWaitItem::DIWaitItem(HANDLE handle) noexcept : kind_(handle_kind), object_(handle) {}

/// The objects of a list of items, in order (a registry watch gives those
/// of its handles), and what to do with the one that ended a wait.
class DIWaitSet {
public:
    enum mode { any, all, any_dispatching };

    DIWaitSet(const DIWaitItem* items, std::size_t count, mode m) : items_(items), count_(count) {
        // The same limits as on Windows, where a dispatching wait keeps one
        // place for the message queue.
        const std::size_t limit =
            m == any_dispatching ? detail::kMaxWaitObjects - 1 : detail::kMaxWaitObjects;
        if (count == 0)
            throw DIWaitE(DIWaitE::no_objects, 0, __FILE__, __LINE__, nullptr);
        if (count > limit)
            TooMany(count, limit);
        for (std::size_t i = 0; i < count; ++i) {
            const DIWaitItem& item = items[i];
            if (item.kind_ == DIWaitItem::watch_kind) {
                const auto* watch = static_cast<const DIRegKeyWatch*>(item.object_);
                // A wait for all waits on the key's own handle alone.
                const int handles = m == all ? 1 : watch->HandleCount();
                for (int h = 0; h < handles; ++h)
                    Add(watch->Handles()[h], i, h, limit, count);
            } else {
                Add(HandleOf(item), i, 0, limit, count);
            }
            // Windows refuses one object twice in a wait for all.
            if (m == all)
                for (std::size_t j = 0; j + 1 < objectCount_; ++j)
                    if (objects_[j] == objects_[objectCount_ - 1])
                        throw DIWaitE(DIWaitE::wait_failed, detail::kErrorInvalidParameter,
                                      __FILE__, __LINE__, nullptr);
        }
    }

    detail::Waitable* const* Objects() const { return objects_; }
    std::size_t Count() const { return objectCount_; }

    /// The result for the object at position h, taken (abandoned when
    /// abandoned is true); index timed_out when it was only a watch's
    /// parent, with nothing to report.
    DIWaitResult Take(std::size_t h, bool abandoned) const {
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
    /// again. Windows does not say which mutex was abandoned, so with
    /// abandoned every DIHandleSync of the wait is marked.
    void TakeAll(bool abandoned) const {
        for (std::size_t i = 0; i < count_; ++i) {
            const DIWaitItem& item = items_[i];
            if (item.kind_ == DIWaitItem::sync_kind)
                static_cast<DIHandleSync*>(item.object_)->abandoned_ = abandoned ? 1 : 0;
            else if (item.kind_ == DIWaitItem::watch_kind)
                static_cast<DIRegKeyWatch*>(item.object_)->Collect(0);
        }
    }

    [[noreturn]] static void Fail(int error) {
        // The system's reason, as a Win32 code where one fits.
        throw DIWaitE(DIWaitE::wait_failed,
                      error == EINVAL ? detail::kErrorInvalidParameter : detail::kErrorGenFailure,
                      __FILE__, __LINE__, nullptr);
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
        if (!handle || handle == reinterpret_cast<HANDLE>(-1))
            throw DIWaitE(DIWaitE::no_handle, 0, __FILE__, __LINE__, nullptr);
        if (objectCount_ == limit)
            TooMany(count, limit);
        std::uint32_t access = 0;
        detail::Waitable* object = detail::HandleObject(handle, &access);
        if (!object)
            throw DIWaitE(DIWaitE::wait_failed, detail::kErrorInvalidHandle, __FILE__, __LINE__,
                          nullptr);
        if (object->Kind() == detail::WaitableKind::event && !(access & detail::kAccessSynchronize))
            throw DIWaitE(DIWaitE::wait_failed, detail::kErrorAccessDenied, __FILE__, __LINE__,
                          nullptr);
        objects_[objectCount_] = object;
        owners_[objectCount_] = owner;
        parts_[objectCount_] = part;
        ++objectCount_;
    }

    [[noreturn]] static void TooMany(std::size_t count, std::size_t limit) {
        const std::string text = std::to_string(count) +
                                 " objects (a registry watch counts its handles) are more than "
                                 "the " +
                                 std::to_string(limit) + " handles a wait takes at once";
        throw DIWaitE(DIWaitE::too_many_objects, 0, __FILE__, __LINE__, text.c_str());
    }

    const DIWaitItem* items_;
    std::size_t count_;
    detail::Waitable* objects_[detail::kMaxWaitObjects] = {};
    std::size_t owners_[detail::kMaxWaitObjects] = {}; // the item of each object
    int parts_[detail::kMaxWaitObjects] = {};          // which of its handles it is
    std::size_t objectCount_ = 0;
};

namespace {

DIWaitResult WaitForAny(const DIWaitItem* items, std::size_t count, unsigned long timeout,
                        DIWaitSet::mode mode) {
    const DIWaitSet set(items, count, mode);
    const detail::MonotonicDeadline deadline(timeout);
    for (;;) {
        const unsigned long left = deadline.Infinite()
                                       ? timeout
                                       : static_cast<unsigned long>(deadline.RemainingMs(1 << 30));
        const detail::WaitOutcome outcome =
            detail::WaitMany(set.Objects(), set.Count(), false, left);
        if (outcome.index == detail::WaitOutcome::failed)
            DIWaitSet::Fail(outcome.error);
        if (outcome.index == detail::WaitOutcome::timed_out)
            return DIWaitResult{DIWaitResult::timed_out, 0};
        const DIWaitResult result =
            set.Take(static_cast<std::size_t>(outcome.index), outcome.abandoned);
        // Only a watch's parent changed: nothing to report, wait on.
        if (!result.TimedOut() || deadline.Passed())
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
    const DIWaitSet set(items, count, DIWaitSet::all);
    const detail::WaitOutcome outcome = detail::WaitMany(set.Objects(), set.Count(), true, timeout);
    if (outcome.index == detail::WaitOutcome::failed)
        DIWaitSet::Fail(outcome.error);
    if (outcome.index == detail::WaitOutcome::timed_out)
        return DIWaitResult{DIWaitResult::timed_out, 0};
    set.TakeAll(outcome.abandoned);
    return DIWaitResult{0, outcome.abandoned ? 1 : 0};
}
