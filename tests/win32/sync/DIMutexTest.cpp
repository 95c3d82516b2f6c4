// DIMutex over real kernel mutexes: a name shared with a second process,
// ownership, abandonment, copies, and the DIMutexE of each failed
// construction, which must leave no handle open.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIMutexE.h"
#include "support/HolderThread.h"
#include "support/PartnerProcess.h"
#include "support/NamedEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using ditest::NextHandleValue;
using ditest::PartnerProcess;
using ditest::UniqueName;

using ditest::kGuard;

// A second process that creates a named mutex and owns it until released.
class MutexOfAnotherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        partner_ = std::make_unique<PartnerProcess>(
            "di_sync_partner.exe", "own-mutex " + name_ + " " + ready_ + " " + release_);
        ASSERT_TRUE(readyEvent_.Wait(kGuard)) << "the partner did not take the mutex";
    }

    // The partner closes its handle while owning the mutex, and ends.
    void EndPartner() {
        ASSERT_TRUE(releaseEvent_.Set());
        EXPECT_EQ(0u, partner_->Join());
    }

    const std::string name_ = UniqueName("mutex");
    const std::string ready_ = UniqueName("ready");
    const std::string release_ = UniqueName("release");
    DIEvent readyEvent_{ready_.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr};
    DIEvent releaseEvent_{release_.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr};
    std::unique_ptr<PartnerProcess> partner_;
};

TEST_F(MutexOfAnotherProcess, CreateOnlyThrowsAlreadyExistsAndLeavesNoHandle) {
    const HANDLE next = NextHandleValue();
    try {
        DIMutex mutex(DIMutex::locked, name_.c_str(), DIMutex::create_only);
        FAIL() << "a taken name was created";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::already_exists, e.Reason());
        EXPECT_STREQ("", e.Explanation());
    }
    EXPECT_EQ(next, NextHandleValue());
}

TEST_F(MutexOfAnotherProcess, CreateOrOpenUsesItWithoutOwnership) {
    DIMutex mutex(DIMutex::locked, name_.c_str(), DIMutex::create_or_open);
    EXPECT_EQ(0, mutex.Lock(0));  // the partner owns it
    EXPECT_EQ(0, mutex.Unlock()); // and this thread does not
    EXPECT_EQ(1, mutex.IsLocked());
}

TEST_F(MutexOfAnotherProcess, OwnerThatEndsAbandonsIt) {
    DIMutex mutex(DIMutex::synchronize, DIMutex::no_inherit, RWCString(name_.c_str()));
    EndPartner();
    ASSERT_EQ(1, mutex.Lock(kGuard));
    EXPECT_EQ(1, mutex.WasAbandoned());
    ASSERT_EQ(1, mutex.Unlock()); // the abandoned mutex now belongs to this thread

    ASSERT_EQ(1, mutex.Lock(kGuard));
    EXPECT_EQ(0, mutex.WasAbandoned()); // an ordinary Lock clears it
    ASSERT_EQ(1, mutex.Unlock());
}

TEST(DIMutexTest, TimedOutLockAlsoClearsAbandoned) {
    const std::string name = UniqueName("mutex");
    DIMutex mutex(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
    {
        DIMutex owner(mutex);
        std::thread([&owner] { owner.Lock(kGuard); }).join(); // ends owning it
    }
    ASSERT_EQ(1, mutex.Lock(0));
    ASSERT_EQ(1, mutex.WasAbandoned());
    ASSERT_EQ(1, mutex.Unlock());

    ditest::HolderThread holder(mutex);
    EXPECT_EQ(0, mutex.Lock(0));
    EXPECT_EQ(0, mutex.WasAbandoned());
    EXPECT_EQ(1, holder.LetGo());
}

TEST(DIMutexTest, UnnamedCreateOnlyNeverMeetsAName) {
    DIMutex first(DIMutex::locked, nullptr, DIMutex::create_only);
    DIMutex second(DIMutex::locked, nullptr, DIMutex::create_only);
    EXPECT_NE(first.Handle(), second.Handle());
    EXPECT_EQ(1, first.Unlock());
    EXPECT_EQ(1, second.Unlock());
}

TEST(DIMutexTest, LockedCreationOwnsAndUnlockedDoesNot) {
    DIMutex owned(DIMutex::locked, UniqueName("mutex").c_str(), DIMutex::create_only);
    EXPECT_EQ(1, owned.Unlock());
    EXPECT_EQ(0, owned.Unlock()); // one ownership, given back once

    DIMutex free(DIMutex::unlocked, UniqueName("mutex").c_str(), DIMutex::create_only);
    EXPECT_EQ(0, free.Unlock());
}

TEST(DIMutexTest, IsLockedByOwnerThreadIsZeroByAnotherOne) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    EXPECT_EQ(0, mutex.IsLocked());
    ASSERT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(0, mutex.IsLocked()); // recursive: this thread can take it again
    ASSERT_EQ(1, mutex.Unlock());
    EXPECT_EQ(0, mutex.Unlock()); // the probe left the ownership as it was

    DIMutex other(mutex);
    ditest::HolderThread holder(other);
    EXPECT_EQ(1, mutex.IsLocked());
    EXPECT_EQ(1, holder.LetGo());
}

TEST(DIMutexTest, OpenFailuresThrowCannotOpen) {
    struct Case {
        RWCString name;
        const char* why;
    };
    const Case cases[] = {
        {RWCString(), "an empty name names nothing"},
        {RWCString(UniqueName("nobody").c_str()), "no mutex of the name exists"},
    };
    for (const Case& c : cases) {
        const HANDLE next = NextHandleValue();
        try {
            DIMutex mutex(DIMutex::synchronize, DIMutex::no_inherit, c.name);
            ADD_FAILURE() << c.why;
        } catch (const DIMutexE& e) {
            EXPECT_EQ(DIMutexE::cannot_open, e.Reason()) << c.why;
        }
        EXPECT_EQ(next, NextHandleValue()) << c.why;
    }
}

TEST(DIMutexTest, NameOfAnotherKindOfObjectCannotBeCreated) {
    const std::string name = UniqueName("event");
    DIEvent event(name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    const HANDLE next = NextHandleValue();
    try {
        DIMutex mutex(DIMutex::locked, name.c_str(), DIMutex::create_or_open);
        FAIL() << "a mutex over an event's name";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::cannot_create, e.Reason());
    }
    EXPECT_EQ(next, NextHandleValue());
}

TEST(DIMutexTest, OpenedByNameIsTheSameMutex) {
    const std::string name = UniqueName("mutex");
    DIMutex created(DIMutex::locked, name.c_str(), DIMutex::create_only);
    DIMutex opened(DIMutex::all_access, DIMutex::no_inherit, RWCString(name.c_str()));
    EXPECT_EQ(1, opened.Unlock()); // the ownership taken at creation
    EXPECT_EQ(0, created.Unlock());
}

TEST(DIMutexTest, CopiesShareOneKernelMutex) {
    DIMutex original(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DIMutex copy(original);
    EXPECT_NE(original.Handle(), copy.Handle());
    ASSERT_EQ(1, original.Lock(0));
    EXPECT_EQ(1, copy.Unlock()); // taken through one, given back through the other
    EXPECT_EQ(0, original.Unlock());

    DIMutex assigned(DIMutex::unlocked, nullptr, DIMutex::create_only);
    assigned = original;
    ASSERT_EQ(1, assigned.Lock(0));
    EXPECT_EQ(1, original.Unlock());
}

TEST(DIMutexTest, AssignmentToItselfKeepsTheHandle) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    const HANDLE before = mutex.Handle();
    DIMutex& same = mutex;
    mutex = same;
    EXPECT_EQ(before, mutex.Handle());
    EXPECT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(1, mutex.Unlock());
}

TEST(DIMutexTest, DestroyingTheLastHandleLeavesNoneOpen) {
    const HANDLE next = NextHandleValue();
    {
        DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
        DIMutex copy(mutex);
        copy = mutex;
    }
    EXPECT_EQ(next, NextHandleValue());
}

} // namespace
