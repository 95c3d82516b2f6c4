#include "di/DIHandshake.h"

#include "internal/HandleDuplicate.h"
#include "internal/ScopeExit.h"

using di::detail::OwnedHandle;

#include <windows.h>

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
    Initialize(GetCurrentProcess(), first, second, direction);
}

DIHandshake::~DIHandshake() {
    Clear();
}

void DIHandshake::Initialize(unsigned long process_id, const char* first, const char* second,
                             direction direction) {
    const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, process_id));
    Initialize(process.Get(), first, second, direction);
}

void DIHandshake::Initialize(HANDLE process, const char* first, const char* second,
                             direction direction) {
    Clear();
    OwnedHandle partner = di::detail::DuplicateInProcess(process, SYNCHRONIZE, false, 0);
    if (!partner)
        throw invalid_process;
    const bool signals = direction == signaller;
    auto undo = di::detail::OnScopeExit([this] { Clear(); });
    OpenEventA(first_, first, signals ? DIEvent::modify_state : DIEvent::synchronize);
    OpenEventA(second_, second, signals ? DIEvent::synchronize : DIEvent::modify_state);
    undo.Release();
    waitPair_[0] = partner.Release();
    waitPair_[1] = signals ? static_cast<HANDLE>(second_) : static_cast<HANDLE>(first_);
}

void DIHandshake::Signal(unsigned long timeout) {
    first_.Set(); // fails on the waiter's side, which may not set it
    DoWait(timeout);
}

void DIHandshake::Wait(unsigned long timeout) {
    DoWait(timeout);
    second_.Set(); // fails on the signaller's side, which may not set it
}

void DIHandshake::OpenEventA(DIEvent& event, const char* name, DIEvent::access access) {
    {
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
}

void DIHandshake::DoWait(unsigned long timeout) {
    switch (WaitForMultipleObjects(2, waitPair_, FALSE, timeout)) {
    case WAIT_OBJECT_0:
        // With both set the system names the process, the lower index: an
        // answer the partner gave before it ended still counts, and is taken.
        if (WaitForSingleObject(waitPair_[1], 0) == WAIT_OBJECT_0)
            return;
        throw process_ended;
    case WAIT_OBJECT_0 + 1:
        return;
    case WAIT_TIMEOUT:
        throw timed_out;
    default:
        throw wait_failed;
    }
}

void DIHandshake::Clear() {
    const OwnedHandle partner(waitPair_[0]);
    waitPair_[0] = waitPair_[1] = nullptr;
    DIEvent none;
    second_ = none;
    first_ = none;
}
