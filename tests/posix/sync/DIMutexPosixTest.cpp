// DIMutex on POSIX systems over named shared-memory mutexes: a second
// process that owns one and ends (or is killed) abandons it; a killed
// opener leaves nothing behind; recursion, ownership by thread, copies and
// the DIMutexE of each failed construction.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIMutexE.h"
#include "internal/posix/SharedObject.h"
#include "posix/sync/PartnerProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <unistd.h>

namespace {

using ditest::kGuard;
using ditest::NamedEvent;
using ditest::PartnerProcess;
using ditest::UniqueName;

bool FileExists(const std::string& name) {
    return access(di::detail::SharedObjectPath(name.c_str()).c_str(), F_OK) == 0;
}

// A second process that owns a named mutex until told to end (still
// owning it) or killed.
class MutexOfAnotherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(partner_.Pid(), 0);
        ASSERT_TRUE(ready_.event.Wait(kGuard)) << "the partner did not take the mutex";
    }

    const std::string name_ = UniqueName("mutex");
    NamedEvent ready_{"ready"}, go_{"go"};
    PartnerProcess partner_{{"own-mutex", name_, ready_.name, go_.name}};
};

TEST_F(MutexOfAnotherProcess, CreateOnlyThrowsAlreadyExists) {
    try {
        DIMutex mutex(DIMutex::locked, name_.c_str(), DIMutex::create_only);
        FAIL() << "a taken name was created";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::already_exists, e.Reason());
        EXPECT_STREQ("", e.Explanation());
    }
}

TEST_F(MutexOfAnotherProcess, CreateOrOpenUsesItWithoutOwnership) {
    DIMutex mutex(DIMutex::locked, name_.c_str(), DIMutex::create_or_open);
    EXPECT_EQ(0, mutex.Lock(0));  // the partner owns it
    EXPECT_EQ(0, mutex.Unlock()); // and this thread does not
    EXPECT_EQ(1, mutex.IsLocked());
}

TEST_F(MutexOfAnotherProcess, OwnerThatEndsAbandonsIt) {
    DIMutex mutex(DIMutex::synchronize, DIMutex::no_inherit, RWCString(name_.c_str()));
    ASSERT_TRUE(go_.event.Set());
    EXPECT_EQ(0, partner_.Join());
    ASSERT_EQ(1, mutex.Lock(kGuard));
    EXPECT_EQ(1, mutex.WasAbandoned());
    ASSERT_EQ(1, mutex.Unlock()); // the abandoned mutex now belongs to this thread

    ASSERT_EQ(1, mutex.Lock(kGuard));
    EXPECT_EQ(0, mutex.WasAbandoned()); // an ordinary Lock clears it
    ASSERT_EQ(1, mutex.Unlock());
}

// A waiter already asleep is woken by the owner's death, and takes the
// mutex as abandoned.
TEST_F(MutexOfAnotherProcess, KilledOwnerAbandonsItToAWaiter) {
    DIMutex mutex(DIMutex::synchronize, DIMutex::no_inherit, RWCString(name_.c_str()));
    int locked = 0, abandoned = 0;
    std::thread waiter([&] {
        locked = mutex.Lock(kGuard);
        abandoned = mutex.WasAbandoned();
        if (locked)
            mutex.Unlock();
    });
    partner_.Kill();
    waiter.join();
    EXPECT_EQ(1, locked);
    EXPECT_EQ(1, abandoned);
}

TEST(DIMutexPosixTest, KilledOpenerLeavesNoObjectBehind) {
    const std::string name = UniqueName("mutex");
    NamedEvent ready("ready"), go("go");
    PartnerProcess partner({"hold", "mutex", name, ready.name, go.name});
    ASSERT_TRUE(ready.event.Wait(kGuard));
    EXPECT_TRUE(FileExists(name));
    partner.Kill();

    // The name is free: the file the killed opener left is removed on the way.
    {
        DIMutex mutex(DIMutex::locked, name.c_str(), DIMutex::create_only);
        EXPECT_EQ(1, mutex.Unlock());
    }
    EXPECT_FALSE(FileExists(name)) << "the last closer removes the file";
}

TEST(DIMutexPosixTest, LastCloserRemovesTheObject) {
    const std::string name = UniqueName("mutex");
    {
        DIMutex first(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
        const DIMutex second(DIMutex::all_access, DIMutex::no_inherit, RWCString(name.c_str()));
        EXPECT_TRUE(FileExists(name));
    }
    EXPECT_FALSE(FileExists(name));
    try {
        DIMutex opened(DIMutex::all_access, DIMutex::no_inherit, RWCString(name.c_str()));
        FAIL() << "the mutex outlived its last handle";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::cannot_open, e.Reason());
    }
}

TEST(DIMutexPosixTest, ThreadThatEndsOwningAbandonsItAndATimeoutClearsTheFlag) {
    const std::string name = UniqueName("mutex");
    DIMutex mutex(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
    {
        DIMutex owner(mutex);
        std::thread([&owner] { owner.Lock(kGuard); }).join(); // ends owning it
    }
    ASSERT_EQ(1, mutex.Lock(0));
    ASSERT_EQ(1, mutex.WasAbandoned());
    ASSERT_EQ(1, mutex.Unlock());

    NamedEvent held("held"), letGo("letgo");
    DIMutex other(mutex);
    int result = 0;
    std::thread holder([&] {
        result = other.Lock(kGuard);
        held.event.Set();
        letGo.event.Wait(kGuard);
        result += other.Unlock();
    });
    const bool wasHeld = held.event.Wait(kGuard);
    const int timedOut = mutex.Lock(0);
    const int flag = mutex.WasAbandoned();
    letGo.event.Set();
    holder.join();
    ASSERT_TRUE(wasHeld);
    EXPECT_EQ(0, timedOut);
    EXPECT_EQ(0, flag);
    EXPECT_EQ(2, result);
}

TEST(DIMutexPosixTest, RecursiveAndOwnedByItsThread) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    ASSERT_EQ(1, mutex.Lock(0));
    ASSERT_EQ(1, mutex.Lock(kGuard));
    EXPECT_EQ(0, mutex.IsLocked()); // this thread can take it again
    int otherUnlock = -1, otherProbe = -1;
    std::thread([&] {
        otherUnlock = mutex.Unlock(); // not this thread's
        otherProbe = mutex.IsLocked();
    }).join();
    EXPECT_EQ(0, otherUnlock);
    EXPECT_EQ(1, otherProbe);
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(0, mutex.Unlock()); // given back as often as taken, no more
}

TEST(DIMutexPosixTest, LockedCreationOwnsAndUnlockedDoesNot) {
    DIMutex owned(DIMutex::locked, UniqueName("mutex").c_str(), DIMutex::create_only);
    EXPECT_EQ(1, owned.Unlock());
    EXPECT_EQ(0, owned.Unlock());

    DIMutex free(DIMutex::unlocked, UniqueName("mutex").c_str(), DIMutex::create_only);
    EXPECT_EQ(0, free.Unlock());
}

TEST(DIMutexPosixTest, UnnamedCreateOnlyNeverMeetsAName) {
    DIMutex first(DIMutex::locked, nullptr, DIMutex::create_only);
    DIMutex second(DIMutex::locked, "", DIMutex::create_only);
    EXPECT_NE(first.Handle(), second.Handle());
    EXPECT_EQ(1, first.Unlock());
    EXPECT_EQ(1, second.Unlock());
}

TEST(DIMutexPosixTest, OpenedByNameAndCopiesAreTheSameMutex) {
    const std::string name = UniqueName("mutex");
    DIMutex created(DIMutex::locked, name.c_str(), DIMutex::create_only);
    DIMutex opened(DIMutex::all_access, DIMutex::no_inherit, RWCString(name.c_str()));
    EXPECT_NE(created.Handle(), opened.Handle());
    EXPECT_EQ(1, opened.Unlock()); // the ownership taken at creation
    EXPECT_EQ(0, created.Unlock());

    DIMutex copy(created);
    EXPECT_NE(created.Handle(), copy.Handle());
    ASSERT_EQ(1, created.Lock(0));
    EXPECT_EQ(1, copy.Unlock()); // taken through one, given back through the other

    DIMutex assigned(DIMutex::unlocked, nullptr, DIMutex::create_only);
    assigned = created;
    ASSERT_EQ(1, assigned.Lock(0));
    EXPECT_EQ(1, opened.Unlock());

    const HANDLE before = assigned.Handle();
    DIMutex& same = assigned;
    assigned = same;
    EXPECT_EQ(before, assigned.Handle());
}

TEST(DIMutexPosixTest, OpenFailuresThrowCannotOpen) {
    for (const RWCString& name : {RWCString(), RWCString(UniqueName("nobody").c_str())}) {
        try {
            DIMutex mutex(DIMutex::synchronize, DIMutex::no_inherit, name);
            ADD_FAILURE() << "opened [" << name.data() << "]";
        } catch (const DIMutexE& e) {
            EXPECT_EQ(DIMutexE::cannot_open, e.Reason());
        }
    }
}

} // namespace
