// Test support linked into every test program of the Windows builds: once
// the tests of a run have passed, it checks that the main thread is the only
// thread of the process left.
//
// A 32-bit program that ends while another thread is still alive now and
// then dies inside Wine (8.0) with SIGSEGV after it has finished (from one
// exit in several hundred to one in a hundred under parallel load): Wine
// stops the remaining threads and faults in one of them. A test that leaves
// a thread running therefore fails at random; this check makes it fail every
// time instead, with a message saying why.
//
// gtest starts such a thread itself on Windows, one that lives until the
// process ends, the first time a thread touches gtest's per-thread state:
// SCOPED_TRACE, SUCCEED, GTEST_SKIP, EXPECT_FATAL_FAILURE and
// EXPECT_NONFATAL_FAILURE, and any failed assertion. Tests name their case
// in the assertion's message instead of a SCOPED_TRACE, and join every thread
// they start. After a failed or skipped test the check is left out: the run
// fails already, or has gtest's thread by design.
#include "di/DIHandleCloser.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

namespace {

// The number of threads of this process, or 0 when they cannot be listed.
unsigned ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    DIHandleCloser closer(snapshot, INVALID_HANDLE_VALUE);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    unsigned count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self)
            ++count;
    return count;
}

class ThreadsAtExitCheck : public testing::Environment {
public:
    void TearDown() override {
        const testing::UnitTest& run = *testing::UnitTest::GetInstance();
        if (!run.Passed() || run.skipped_test_count() > 0)
            return;
        const unsigned threads = ThreadsOfThisProcess();
        ASSERT_NE(0u, threads) << "cannot list the threads: " << GetLastError();
        EXPECT_EQ(1u, threads)
            << "threads besides the main one are still running as the program ends; under "
               "32-bit Wine such an exit now and then crashes. Join the test's threads, and "
               "name a case in the assertion's message rather than with SCOPED_TRACE (whose "
               "gtest thread lives until the end).";
    }
};

// gtest owns and deletes the environment.
[[maybe_unused]] testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(new ThreadsAtExitCheck);

} // namespace
