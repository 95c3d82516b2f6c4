// Windows object names on POSIX systems: every name that Windows takes
// becomes one file right in the shared-memory directory (no path of a
// name leaves it), long names are hashed, and the names no object can bear
// are refused with each family's reason. Local\ is the name itself,
// Global\ a namespace of its own.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIMutexE.h"
#include "di/DISemaphore.h"
#include "internal/posix/ObjectName.h"
#include "internal/posix/SharedObject.h"
#include "posix/sync/SyncSupport.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

using ditest::UniqueName;

// Kept in the same columns as the refusal reasons, so one comparison serves both outcomes: a row
// that should be made fails when a constructor throws, and a row that should be refused fails when
// none does.
constexpr int kMade = -1; // the object is made

struct NameCase {
    const char* what;
    // Builds the tested name around a unique part, so rows and parallel runs don't meet in the one
    // system-wide directory. The bare prefix row ignores that part, as its name must end right
    // after the prefix.
    std::string (*make)(const std::string& unique);
    int mutexReason; // kMade or a DIMutexE reason
    int eventReason; // kMade or a DIEventE reason
};

// The two length rows pin the limit: padding to 260 characters in all is accepted, 261 is refused.
// The 260 row pads with slashes, which can't stand in a file name, so the name has to be both made
// harmless and shortened.
const NameCase kNames[] = {
    {"plain", [](const std::string& u) { return u; }, kMade, kMade},
    {"parent path", [](const std::string& u) { return "../../tmp/" + u; }, kMade, kMade},
    {"absolute path", [](const std::string& u) { return "/dev/shm/" + u; }, kMade, kMade},
    {"leading dot", [](const std::string& u) { return "." + u; }, kMade, kMade},
    {"odd bytes", [](const std::string& u) { return "\x01%\xff *?" + u; }, kMade, kMade},
    {"MAX_PATH long", [](const std::string& u) { return u + std::string(260 - u.size(), '/'); },
     kMade, kMade},
    {"Global prefix", [](const std::string& u) { return "Global\\" + u; }, kMade, kMade},
    {"backslash inside", [](const std::string& u) { return "a\\" + u; }, DIMutexE::cannot_create,
     DIEventE::name_has_backslash},
    {"backslash after prefix", [](const std::string& u) { return "Local\\\\" + u; },
     DIMutexE::cannot_create, DIEventE::name_has_backslash},
    {"bare prefix", [](const std::string&) { return std::string("Global\\"); },
     DIMutexE::cannot_create, DIEventE::name_has_backslash},
    {"longer than MAX_PATH",
     [](const std::string& u) { return u + std::string(261 - u.size(), 'x'); },
     DIMutexE::cannot_create, DIEventE::name_too_long},
};

class DISyncNameTest : public testing::TestWithParam<NameCase> {};

// Takes one name through a mutex, an event and a semaphore in turn. Each object must be gone
// before the next is made, which the scopes of the two try blocks see to.
TEST_P(DISyncNameTest, MapsOrRefusesTheName) {
    const NameCase& row = GetParam();
    const std::string name = row.make(UniqueName("name"));
    const std::string path = di::detail::SharedObjectPath(name.c_str());
    if (row.mutexReason == kMade) {
        ASSERT_EQ(0u, path.rfind("/dev/shm/di.", 0)) << path;
        // "/dev/shm/" is 9 characters, so position 9 is where the file name starts. No further
        // slash may follow, and what is left must fit the 255 bytes Linux allows for one file
        // name.
        EXPECT_EQ(std::string::npos, path.find('/', 9)) << "one file, right in the directory";
        EXPECT_LE(path.size() - 9, 255u);
    }

    try {
        DIMutex mutex(DIMutex::locked, name.c_str(), DIMutex::create_only);
        EXPECT_EQ(kMade, row.mutexReason);
        EXPECT_EQ(0, access(path.c_str(), F_OK)) << path;
        // Opens the object a second time by name alone. If the name led elsewhere, this
        // constructor would throw and the catch below would compare its reason with kMade.
        const DIMutex opened(DIMutex::all_access, DIMutex::no_inherit, RWCString(name.c_str()));
        EXPECT_EQ(1, mutex.Unlock());
    } catch (const DIMutexE& e) {
        EXPECT_EQ(row.mutexReason, e.Reason());
    }
    try {
        DIEvent event(name.c_str(), DIEvent::manual_reset, DIEvent::initially_set, nullptr);
        EXPECT_EQ(kMade, row.eventReason);
        const DIEvent opened(name.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
        // Only the first object was created set, so reading 1 through the second proves that both
        // share one state.
        EXPECT_EQ(1, const_cast<DIEvent&>(opened).IsSet()) << "the same event";
    } catch (const DIEventE& e) {
        EXPECT_EQ(row.eventReason, e.Reason());
    }
    if (row.mutexReason == kMade) {
        EXPECT_NE(0, access(path.c_str(), F_OK)) << "gone with the last handle";
    }
    DISemaphore semaphore(2, name.c_str(), 1);
    // The semaphore's constructor reports a refused name by a null handle instead of an exception,
    // so no reason can be compared here.
    EXPECT_EQ(row.mutexReason == kMade, semaphore.Handle() != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, DISyncNameTest, testing::ValuesIn(kNames), ditest::CaseName());

TEST(DISyncNamePrefixTest, LocalIsTheNameItselfAndGlobalAnotherOne) {
    const std::string name = UniqueName("prefix");
    DIMutex plain(DIMutex::locked, name.c_str(), DIMutex::create_only);
    // Opens what plain made. The Unlock below succeeds because this thread owns the mutex through
    // plain, and ownership goes with the thread and not with the handle.
    DIMutex local(DIMutex::all_access, DIMutex::no_inherit, RWCString(("Local\\" + name).c_str()));
    EXPECT_EQ(1, local.Unlock()) << "the same mutex";
    // The unprefixed mutex still exists here, so creating this one works only if the prefix leads
    // to another object.
    DIMutex global(DIMutex::locked, ("Global\\" + name).c_str(), DIMutex::create_only);
    EXPECT_EQ(1, global.Unlock());
}

TEST(DISyncNamePrefixTest, EscapedNamesStayApart) {
    // Names whose bytes an escape could confuse map to different files.
    const std::string u = UniqueName("escape");
    // "%2F" is the usual percent escape of a slash. A mapping that escaped the slash but left the
    // percent sign alone would give both names the same file.
    const std::string a = di::detail::MapObjectName(("%2F" + u).c_str()).file;
    const std::string b = di::detail::MapObjectName(("/" + u).c_str()).file;
    EXPECT_NE(a, b);
    // The two long names differ only in their tails, so cutting them to length would make them
    // equal. The last check asks for the same result twice, without which two processes could not
    // meet under one name.
    const std::string longA = di::detail::MapObjectName((u + std::string(200, 'a')).c_str()).file;
    const std::string longB = di::detail::MapObjectName((u + std::string(200, 'b')).c_str()).file;
    EXPECT_NE(longA, longB);
    EXPECT_EQ(di::detail::MapObjectName((u + std::string(200, 'a')).c_str()).file, longA);
}

} // namespace
