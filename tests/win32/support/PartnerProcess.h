// Test support for multi-process tests: a helper program of the build
// started as a second process that runs beside the test (the test
// coordinates with it through named events), and unique names for kernel
// objects so that parallel test runs never meet.
#pragma once

#include "support/NamedEvents.h"

#include <windows.h>

#include <string>

namespace ditest {

/// A kernel object name unique to this process and call: "DITest.<tag>.<pid>.<n>".
std::string UniqueName(const char* tag);

/// A named auto-reset event of a fresh name, made here for the partner.
struct NamedEvent {
    const std::string name;
    DIEvent event;
    explicit NamedEvent(const char* tag)
        : name(UniqueName(tag)),
          event(name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr) {}
    int Wait() { return event.Wait(kGuard); }
    int Set() { return event.Set(); }
};

/// The handle value that the next new handle of this process gets. Wine (and
/// Windows) reuse the lowest free slot, so equal values before and after an
/// operation show that it left no handle open.
HANDLE NextHandleValue();

class PartnerProcess {
public:
    /// Starts the helper program `program` (beside the test program) with
    /// the arguments; fails the test when it cannot be started.
    PartnerProcess(const char* program, const std::string& arguments);
    PartnerProcess(const PartnerProcess&) = delete;
    PartnerProcess& operator=(const PartnerProcess&) = delete;
    /// Ends the process if it still runs, and closes its handles.
    ~PartnerProcess();

    unsigned long Id() const { return id_; }
    HANDLE Process() const { return process_; }
    /// Waits (at most kGuard) for the process to end: its exit code, or
    /// 0xFFFFFFFF (and a test failure) when it did not end.
    unsigned long Join();

private:
    HANDLE process_ = nullptr;
    unsigned long id_ = 0;
};

} // namespace ditest
