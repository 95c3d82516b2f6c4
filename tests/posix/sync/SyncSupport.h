// Test support shared by the sync tests and their partner program: the one
// guard timeout (a failing test ends instead of hanging), names of their
// own for every test and run, and setting or waiting on an event that the
// other process named.
#pragma once

#include "di/DIEvent.h"

#include <atomic>
#include <string>

#include <unistd.h>

namespace ditest {

/// The longest any test or partner waits for the other side, in ms.
const unsigned long kGuard = 30000;

/// A name no other test, run or process uses: the process id, a count and
/// the tag.
inline std::string UniqueName(const char* tag) {
    static std::atomic<unsigned> next{0};
    return "di-sync-" + std::to_string(getpid()) + "-" + std::to_string(next++) + "-" + tag;
}

/// Sets the existing event of that name: 1 when it was set.
inline int SetNamed(const char* name) {
    try {
        return DIEvent(name, DIEvent::modify_state, DIEvent::no_inherit).Set();
    } catch (const DIEventE&) {
        return 0;
    }
}

/// Waits (at most kGuard) for the existing event of that name: 1 when set.
inline int WaitNamed(const char* name) {
    try {
        return DIEvent(name, DIEvent::synchronize, DIEvent::no_inherit).Wait(kGuard);
    } catch (const DIEventE&) {
        return 0;
    }
}

/// An auto-reset event of a name of its own, made by the test.
struct NamedEvent {
    explicit NamedEvent(const char* tag, DIEvent::reset_option reset = DIEvent::auto_reset)
        : name(UniqueName(tag)), event(name.c_str(), reset, DIEvent::initially_reset, nullptr) {}
    std::string name;
    DIEvent event;
};

} // namespace ditest
