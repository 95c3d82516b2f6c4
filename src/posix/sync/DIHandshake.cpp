/*
 * Lets two parties meet through a pair of named auto-reset events while each watches the other's
 * process. The signaller sets the first event and waits for the second; the waiter waits for the
 * first and then sets the second. Initialize must succeed before Signal or Wait, and both report
 * failure by throwing. The wait covers the partner process too, so its end breaks the wait.
 */
#include "di/DIHandshake.h"

#include "internal/ScopeExit.h"
#include "internal/posix/ProcessWaitable.h"
#include "internal/posix/WaitMany.h"

#include <utility>

#include <sys/types.h>

namespace detail = di::detail;

DIHandshake::DIHandshake() : waitPair_{nullptr, nullptr} {}

DIHandshake::DIHandshake(unsigned long process_id, const char* first, const char* second,
                         direction direction)
    : waitPair_{nullptr, nullptr} {
    Initialize(process_id, first, second, direction);
}

DIHandshake::DIHandshake(HANDLE process, const char* first, const char* second, direction direction)
    : waitPair_{nullptr, nullptr} {
    Initialize(process, first, second, direction);
}

DIHandshake::DIHandshake(const char* first, const char* second, direction direction)
    : waitPair_{nullptr, nullptr} {
    const detail::OwnedWaitableHandle self(detail::MakeHandle(detail::CurrentProcessWaitable()));
    Initialize(self.Get(), first, second, direction);
}

DIHandshake::~DIHandshake() {
    Clear();
}

void DIHandshake::Initialize(unsigned long process_id, const char* first, const char* second,
                             direction direction) {
    // Converting back catches an id that does not fit pid_t: with a 32-bit pid_t and a 64-bit
    // long, 4294967297 would otherwise become process 1.
    const pid_t pid = static_cast<pid_t>(process_id);
    const detail::OwnedWaitableHandle process(
        static_cast<unsigned long>(pid) == process_id
            ? detail::MakeHandle(detail::OpenProcessWaitable(pid))
            : nullptr);
    Initialize(process.Get(), first, second, direction);
}

void DIHandshake::Initialize(HANDLE process, const char* first, const char* second,
                             direction direction) {
    Clear();
    // Takes its own duplicate, so the caller may close process as soon as this returns.
    detail::OwnedWaitableHandle partner(process ? detail::DuplicateHandle(process) : nullptr);
    if (!partner)
        throw invalid_process;
    // If the second event fails to open, this drops the first, so no half-made handshake remains;
    // partner closes itself.
    auto undo = di::detail::OnScopeExit([this] { Clear(); });
    const bool signals = direction == signaller;
    OpenEventA(first_, first, signals ? DIEvent::modify_state : DIEvent::synchronize);
    OpenEventA(second_, second, signals ? DIEvent::synchronize : DIEvent::modify_state);
    undo.Release();
    waitPair_[0] = partner.Release();
    // Borrowed from the event this side waits on, through DIEvent's non-const conversion, so it
    // must not be closed here.
    waitPair_[1] = signals ? static_cast<HANDLE>(second_) : static_cast<HANDLE>(first_);
}

void DIHandshake::Signal(unsigned long timeout) {
    first_.Set(); // fails on the waiter's side, which may not set it
    DoWait(timeout);
}

void DIHandshake::Wait(unsigned long timeout) {
    // A timeout or a dead partner throws here, so the signaller gets no answer from a failed wait.
    DoWait(timeout);
    second_.Set(); // fails on the signaller's side, which may not set it
}

// Either side may come first: whoever does creates the event, and the other finds it there. Both
// then open it by name with just the access their role needs.
void DIHandshake::OpenEventA(DIEvent& event, const char* name, DIEvent::access access) {
    DIEvent creator;
    try {
        creator.Create(name, DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    } catch (const DIEventE& e) {
        if (e.Reason() != DIEventE::already_exists)
            throw;
    }
    // The creator keeps a new event alive until it is opened below.
    event.Open(name, access, DIEvent::no_inherit);
}

void DIHandshake::DoWait(unsigned long timeout) {
    detail::Waitable* objects[2] = {detail::HandleObject(waitPair_[0]),
                                    detail::HandleObject(waitPair_[1])};
    if (!objects[0] || !objects[1])
        throw wait_failed;
    const detail::WaitOutcome outcome = detail::WaitMany(objects, 2, false, timeout);
    switch (outcome.index) {
    case 0:
        // The process ended; an answer the partner gave before it ended
        // still counts, and is taken.
        if (objects[1]->Wait(0) != detail::Taken::no)
            return;
        throw process_ended;
    case 1:
        return;
    case detail::WaitOutcome::timed_out:
        throw timed_out;
    default:
        throw wait_failed;
    }
}

// Closes only the process handle, since waitPair_[1] belongs to one of the events. Assigning an
// empty event closes the one held.
void DIHandshake::Clear() {
    const detail::OwnedWaitableHandle partner(std::exchange(waitPair_[0], nullptr));
    waitPair_[1] = nullptr;
    DIEvent none;
    second_ = none;
    first_ = none;
}
