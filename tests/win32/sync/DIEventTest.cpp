// DIEvent over real event objects: creating and opening by name, the
// DIEventE of each failure (with no handle left open), the set/reset/test
// operations and duplicated handles.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "support/PartnerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ditest::NextHandleValue;
using ditest::UniqueName;

// Runs make, which must throw DIEventE; returns its reason (-2 when nothing
// was thrown) and checks that no handle was left open.
template <typename Make> int ReasonThrownBy(Make make) {
    const HANDLE next = NextHandleValue();
    int reason = -2;
    try {
        make();
    } catch (const DIEventE& e) {
        reason = e.Reason();
        EXPECT_STREQ("", e.Explanation());
    }
    EXPECT_EQ(next, NextHandleValue()) << "a handle was left open";
    return reason;
}

DIEvent NewEvent(const std::string& name, DIEvent::reset_option reset = DIEvent::auto_reset,
                 DIEvent::mode initial = DIEvent::initially_reset) {
    return DIEvent(name.c_str(), reset, initial, nullptr);
}

TEST(DIEventTest, CreateOfATakenNameThrowsAndAdoptsNothing) {
    const std::string name = UniqueName("event");
    DIEvent first = NewEvent(name);
    DIEvent second;
    EXPECT_EQ(DIEventE::already_exists, ReasonThrownBy([&] {
                  second.Create(name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset,
                                nullptr);
              }));
    EXPECT_EQ(nullptr, static_cast<void*>(second));
}

TEST(DIEventTest, CreateAndOpenFailuresTranslate) {
    const std::string mutexName = UniqueName("mutex");
    DIMutex mutex(DIMutex::unlocked, mutexName.c_str(), DIMutex::create_only);
    struct Case {
        const char* name;
        bool open;
        int reason;
        const char* why;
    };
    const std::string nobody = UniqueName("nobody");
    const Case cases[] = {
        {nobody.c_str(), true, DIEventE::does_not_exist, "no event of the name"},
        {mutexName.c_str(), true, DIEventE::does_not_exist,
         "the name is a mutex's: whatever the system says, the open fails so"},
        {mutexName.c_str(), false, DIEventE::uninitialized,
         "creating over a mutex's name: ERROR_INVALID_HANDLE"},
    };
    for (const Case& c : cases) {
        DIEvent event;
        EXPECT_EQ(c.reason, ReasonThrownBy([&] {
                      if (c.open)
                          event.Open(c.name, DIEvent::synchronize, DIEvent::no_inherit);
                      else
                          event.Create(c.name, DIEvent::auto_reset, DIEvent::initially_reset,
                                       nullptr);
                  }))
            << c.why;
        EXPECT_EQ(nullptr, static_cast<void*>(event)) << c.why;
    }
}

TEST(DIEventTest, CreateAndOpenReplaceTheEventHeld) {
    const HANDLE next = NextHandleValue();
    {
        DIEvent event = NewEvent(UniqueName("event"));
        const std::string name = UniqueName("event");
        DIEvent keeper = NewEvent(name);
        event.Create(nullptr, DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
        event.Open(name.c_str(), DIEvent::all_access, DIEvent::no_inherit);
        EXPECT_EQ(1, keeper.Set());
        EXPECT_EQ(1, event.IsSet());
    }
    EXPECT_EQ(next, NextHandleValue()) << "a replaced event stayed open";
}

TEST(DIEventTest, OpenOfTheEventHeldKeepsIt) {
    // The only handle of the event must not go before the event is opened again.
    const std::string name = UniqueName("event");
    DIEvent event = NewEvent(name, DIEvent::manual_reset, DIEvent::initially_set);
    event.Open(name.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
    EXPECT_EQ(1, event.IsSet());
    EXPECT_EQ(0, event.Set()); // opened for waiting only
}

TEST(DIEventTest, AutoResetTestConsumesTheSetting) {
    DIEvent event = NewEvent(UniqueName("event"));
    EXPECT_EQ(0, event.IsSet());
    ASSERT_EQ(1, event.Set());
    EXPECT_EQ(1, event.IsSet());
    EXPECT_EQ(0, event.IsSet());
}

TEST(DIEventTest, ManualResetStaysSetUntilReset) {
    DIEvent event(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    EXPECT_EQ(1, event.IsSet());
    EXPECT_EQ(1, event.Wait(0));
    ASSERT_EQ(1, event.Reset());
    EXPECT_EQ(0, event.Wait(0));
    EXPECT_EQ(1, event.Pulse()); // no waiter: the pulse leaves it reset
    EXPECT_EQ(0, event.IsSet());
}

TEST(DIEventTest, OnlyOneGivesManualResetAndInitiallySet) {
    // Any value but 1 acts as auto_reset and initially_reset.
    DIEvent event(nullptr, static_cast<DIEvent::reset_option>(2), static_cast<DIEvent::mode>(2),
                  nullptr);
    EXPECT_EQ(0, event.IsSet());
    event.Set();
    EXPECT_EQ(1, event.IsSet());
    EXPECT_EQ(0, event.IsSet());
}

TEST(DIEventTest, OpenedWithSynchronizeOnlyCannotSet) {
    const std::string name = UniqueName("event");
    DIEvent created = NewEvent(name);
    DIEvent waiter(name.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
    DIEvent setter(name.c_str(), DIEvent::modify_state, DIEvent::no_inherit);
    EXPECT_EQ(0, waiter.Set());
    EXPECT_EQ(1, setter.Set());
    EXPECT_EQ(1, waiter.Wait(0));
}

TEST(DIEventTest, EmptyEventFailsEverything) {
    DIEvent none;
    EXPECT_EQ(0, none.Set());
    EXPECT_EQ(0, none.Reset());
    EXPECT_EQ(0, none.Pulse());
    EXPECT_EQ(0, none.IsSet());
    EXPECT_EQ(0, none.Wait(0));
    DIEvent copy(none);
    EXPECT_EQ(nullptr, static_cast<void*>(copy));
    const DIEvent& constant = none;
    EXPECT_EQ(nullptr, static_cast<void*>(constant));
}

TEST(DIEventTest, CopiesAndConstConversionReachTheSameEvent) {
    const HANDLE next = NextHandleValue();
    {
        DIEvent event = NewEvent(UniqueName("event"));
        DIEvent copy(event);
        EXPECT_NE(static_cast<void*>(event), static_cast<void*>(copy));
        ASSERT_EQ(1, copy.Set());
        EXPECT_EQ(1, event.IsSet());

        DIEvent assigned = NewEvent(UniqueName("event"));
        assigned = event;
        DIEvent& same = assigned;
        assigned = same;
        ASSERT_EQ(1, assigned.Set());
        EXPECT_EQ(1, event.IsSet());

        const DIEvent& constant = event;
        HANDLE owned = static_cast<void*>(constant); // a new handle, the caller's
        ASSERT_NE(nullptr, owned);
        EXPECT_NE(static_cast<void*>(event), owned);
        SetEvent(owned);
        EXPECT_EQ(1, event.IsSet());
        EXPECT_TRUE(CloseHandle(owned));
    }
    EXPECT_EQ(next, NextHandleValue());
}

} // namespace
