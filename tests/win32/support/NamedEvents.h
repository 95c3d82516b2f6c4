// Test support shared by the multi-process tests and their helper programs:
// the one guard timeout (a failing test ends instead of hanging) and setting
// or waiting on an event that the other process named.
#pragma once

#include "di/DIEvent.h"

namespace ditest {

/// The longest any test or helper waits for its partner, in milliseconds.
const unsigned long kGuard = 30000;

/// Sets the existing event of that name.
inline void SetNamed(const char* name) {
    DIEvent(name, DIEvent::modify_state, DIEvent::no_inherit).Set();
}

/// Waits (at most kGuard) for the existing event of that name: 1 when it was set.
inline int WaitNamed(const char* name) {
    return DIEvent(name, DIEvent::synchronize, DIEvent::no_inherit).Wait(kGuard);
}

} // namespace ditest
