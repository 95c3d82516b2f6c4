// DIHandleSync: the object with no handle, duplication of its handle, and
// the scoped DIHandleCloser that the library closes handles with.
#include "di/DIHandleCloser.h"
#include "di/DIHandleSync.h"
#include "support/PartnerProcess.h"

#include <gtest/gtest.h>

namespace {

using ditest::NextHandleValue;

// The smallest concrete lock over a handle: Unlock sets an event.
class EventLock : public DIHandleSync {
public:
    explicit EventLock(HANDLE handle) : DIHandleSync(handle) {}
    EventLock(const EventLock&) = default;
    EventLock& operator=(const EventLock&) = default;
    int Unlock() override { return SetEvent(Handle()) ? 1 : 0; }
};

HANDLE NewEvent() {
    return CreateEventA(nullptr, FALSE, TRUE, nullptr);
}

TEST(DIHandleSyncTest, NoHandleFailsEveryLock) {
    EventLock none(DIHandleSync::s_hInvalid);
    EXPECT_EQ(nullptr, DIHandleSync::s_hInvalid);
    EXPECT_EQ(0, none.Lock(0));
    EXPECT_EQ(0, none.WasAbandoned());
    EXPECT_EQ(1, none.IsLocked());
    EventLock copy(none); // nothing to duplicate
    EXPECT_EQ(DIHandleSync::s_hInvalid, copy.Handle());
}

TEST(DIHandleSyncTest, CopyAndAssignmentDuplicateAndCloseOnce) {
    const HANDLE next = NextHandleValue();
    {
        EventLock original(NewEvent());
        EventLock copy(original);
        ASSERT_NE(DIHandleSync::s_hInvalid, copy.Handle());
        EXPECT_NE(original.Handle(), copy.Handle());
        ASSERT_EQ(1, copy.Lock(0)); // takes the one setting of the shared event
        EXPECT_EQ(0, original.Lock(0));
        EventLock other(NewEvent());
        other = original; // its own event is closed
        EXPECT_EQ(1, other.Unlock());
        EXPECT_EQ(1, original.Lock(0));
    }
    EXPECT_EQ(next, NextHandleValue());
}

TEST(DIHandleCloserTest, ClosesOnEveryWayOutAndMarksTheVariable) {
    const HANDLE next = NextHandleValue();
    HANDLE handle = NewEvent();
    try {
        DIHandleCloser closer(handle, nullptr);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(next, NextHandleValue());
}

TEST(DIHandleCloserTest, CloseOfTheClosedValueSucceedsAndCallsNothing) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DIHandleCloser closer(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(1, closer.Close());
    EXPECT_EQ(INVALID_HANDLE_VALUE, handle);
}

TEST(DIHandleCloserTest, HandedOnHandleStaysOpen) {
    HANDLE handle = NewEvent();
    HANDLE kept = handle;
    {
        DIHandleCloser closer(handle, nullptr);
        handle = nullptr;
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(kept, 0));
    EXPECT_TRUE(CloseHandle(kept));
}

} // namespace
