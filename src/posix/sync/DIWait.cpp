#include "di/DIWait.h"

#include "di/DIEvent.h"
#include "di/DIHandleSync.h"

#include "internal/posix/SharedObject.h"
#include "internal/posix/WaitMany.h"

#include <cerrno>
#include <string>

namespace detail = di::detail;

DIWaitItem::DIWaitItem(DIHandleSync& sync) noexcept : kind_(sync_kind), object_(&sync) {}
DIWaitItem::DIWaitItem(DIEvent& event) noexcept : kind_(event_kind), object_(&event) {}
DIWaitItem::DIWaitItem(DIRegKeyWatch& watch) noexcept : kind_(watch_kind), object_(&watch) {}
DIWaitItem::DIWaitItem(HANDLE handle) noexcept : kind_(handle_kind), object_(handle) {}

/// The objects of a list of items, in order, and what to note on the
/// DIHandleSync items when a wait ends.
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
        if (count > limit) {
            const std::string text = std::to_string(count) + " objects are more than the " +
                                     std::to_string(limit) + " handles a wait takes at once";
            throw DIWaitE(DIWaitE::too_many_objects, 0, __FILE__, __LINE__, text.c_str());
        }
        for (std::size_t i = 0; i < count; ++i) {
            objects_[i] = Resolve(items[i]);
            // Windows refuses one object twice in a wait for all.
            if (m == all)
                for (std::size_t j = 0; j < i; ++j)
                    if (objects_[j] == objects_[i])
                        throw DIWaitE(DIWaitE::wait_failed, detail::kErrorInvalidParameter,
                                      __FILE__, __LINE__, nullptr);
        }
    }

    detail::Waitable* const* Objects() const { return objects_; }

    /// Notes abandoned on the item at index (when it is a DIHandleSync).
    void Note(std::size_t index, bool abandoned) const {
        if (items_[index].kind_ == DIWaitItem::sync_kind)
            static_cast<DIHandleSync*>(items_[index].object_)->abandoned_ = abandoned ? 1 : 0;
    }
    /// After a wait for all: every DIHandleSync is marked when a mutex
    /// among them was abandoned, as Windows does not say which.
    void NoteAll(bool abandoned) const {
        for (std::size_t i = 0; i < count_; ++i)
            Note(i, abandoned);
    }

    [[noreturn]] static void Fail(int error) {
        // The system's reason, as a Win32 code where one fits.
        throw DIWaitE(DIWaitE::wait_failed,
                      error == EINVAL ? detail::kErrorInvalidParameter : detail::kErrorGenFailure,
                      __FILE__, __LINE__, nullptr);
    }

private:
    static detail::Waitable* Resolve(const DIWaitItem& item) {
        HANDLE handle = nullptr;
        switch (item.kind_) {
        case DIWaitItem::sync_kind:
            handle = static_cast<DIHandleSync*>(item.object_)->Handle();
            break;
        case DIWaitItem::event_kind:
            handle = static_cast<void*>(*static_cast<DIEvent*>(item.object_));
            break;
        case DIWaitItem::watch_kind:
            throw DIWaitE(DIWaitE::no_handle, 0, __FILE__, __LINE__,
                          "A registry watch has no handle to wait on with other objects here");
        default:
            handle = static_cast<HANDLE>(item.object_);
            break;
        }
        if (!handle || handle == reinterpret_cast<HANDLE>(-1))
            throw DIWaitE(DIWaitE::no_handle, 0, __FILE__, __LINE__, nullptr);
        std::uint32_t access = 0;
        detail::Waitable* object = detail::HandleObject(handle, &access);
        if (!object)
            throw DIWaitE(DIWaitE::wait_failed, detail::kErrorInvalidHandle, __FILE__, __LINE__,
                          nullptr);
        if (object->Kind() == detail::WaitableKind::event && !(access & detail::kAccessSynchronize))
            throw DIWaitE(DIWaitE::wait_failed, detail::kErrorAccessDenied, __FILE__, __LINE__,
                          nullptr);
        return object;
    }

    const DIWaitItem* items_;
    std::size_t count_;
    detail::Waitable* objects_[detail::kMaxWaitObjects] = {};
};

namespace {

DIWaitResult WaitForAny(const DIWaitItem* items, std::size_t count, unsigned long timeout,
                        DIWaitSet::mode mode) {
    const DIWaitSet set(items, count, mode);
    const detail::WaitOutcome outcome = detail::WaitMany(set.Objects(), count, false, timeout);
    if (outcome.index == detail::WaitOutcome::failed)
        DIWaitSet::Fail(outcome.error);
    if (outcome.index == detail::WaitOutcome::timed_out)
        return DIWaitResult{DIWaitResult::timed_out, 0};
    set.Note(static_cast<std::size_t>(outcome.index), outcome.abandoned);
    return DIWaitResult{outcome.index, outcome.abandoned ? 1 : 0};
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
    const detail::WaitOutcome outcome = detail::WaitMany(set.Objects(), count, true, timeout);
    if (outcome.index == detail::WaitOutcome::failed)
        DIWaitSet::Fail(outcome.error);
    if (outcome.index == detail::WaitOutcome::timed_out)
        return DIWaitResult{DIWaitResult::timed_out, 0};
    set.NoteAll(outcome.abandoned);
    return DIWaitResult{0, outcome.abandoned ? 1 : 0};
}
