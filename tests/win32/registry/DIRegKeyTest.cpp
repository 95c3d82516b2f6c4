/*
 * Drives DIRegKey through opening, creating, copying, assigning and dropping keys in a live
 * registry, checking the error state it leaves and the handle it holds. The fixture gives two
 * views of one test key, a DIRegKey from Key() and a plain handle from Raw(), so what the library
 * does through one can be checked through the other. KeyAccess exposes the handle inside a key;
 * the lifetime tests save that value, let the objects go out of scope, then ask IsOpenKey whether
 * the system still knows it. The states met here are 0 for success, 3 for a missing value and 4
 * for no key, while failed opens and creates mostly throw DIRegKeyE.
 */
#include "di/DIRegKey.h"

#include "registry/RegistryImportPatch.h"
#include "support/RegistryTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using ditest::IsOpenKey;
using ditest::KeyAccess;

class DIRegKeyTest : public ditest::RegistryTest {};

// State 4 goes together with a null handle and a true operator!, so a caller can test any of the
// three.
TEST(DIRegKeyDefaultTest, HoldsNoKey) {
    const DIRegKey key;
    EXPECT_EQ(4, key.ErrorState());
    EXPECT_STREQ("the key is invalid", key.Explanation());
    EXPECT_EQ(nullptr, KeyAccess::KeyOf(key));
    EXPECT_TRUE(!key);
}

TEST_F(DIRegKeyTest, OpensAndCreatesBelowAKeyAndARawParent) {
    const DIRegKey created(Key(), "made", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(0, created.ErrorState());
    EXPECT_TRUE(HasSubkey("made"));

    const DIRegKey opened(Key(), "made", KEY_READ);
    EXPECT_EQ(0, opened.ErrorState());
    // Success is a null explanation, not an empty string, so the text must not be printed without
    // a check.
    EXPECT_EQ(nullptr, opened.Explanation());

    DIRegKey raw;
    EXPECT_EQ(1, raw.Open(Raw(), "made", KEY_READ));
    // The object already holds "made" here; creating through it replaces that key instead of
    // needing a fresh object.
    EXPECT_EQ(1, raw.Create(Raw(), "other", KEY_ALL_ACCESS, "", nullptr));
    EXPECT_TRUE(HasSubkey("other"));
    EXPECT_EQ(0, Key().Open("other", KEY_READ).ErrorState());
}

TEST_F(DIRegKeyTest, MissingSubkeyThrowsInvalidSubkeyName) {
    try {
        DIRegKey(Key(), "missing", KEY_READ);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
        EXPECT_STREQ("Invalid subkey name for the given parent key", e.Explanation());
    }
    // This key starts out open, so the checks after the throw show that a failed Open drops the
    // old key as well: the object does not fall back to what it held before.
    DIRegKey key = Key();
    EXPECT_THROW(key.Open(Raw(), "missing", KEY_READ), DIRegKeyE);
    EXPECT_EQ(4, key.ErrorState()); // left closed
    EXPECT_EQ(nullptr, KeyAccess::KeyOf(key));
}

TEST_F(DIRegKeyTest, BadPathThrowsInvalidSubkeyName) {
    try {
        DIRegKey(Key(), "\\leading", KEY_READ); // ERROR_BAD_PATHNAME
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
    }
}

// Opening and creating differ below a parent without a key: the opening constructor quietly passes
// on state 4, while the creating one throws invalid_parent_key.
TEST_F(DIRegKeyTest, ParentWithoutKey) {
    const DIRegKey none;
    const DIRegKey opened(none, "anything", KEY_READ); // no platform call, no throw
    EXPECT_EQ(4, opened.ErrorState());
    EXPECT_STREQ("the key is invalid", opened.Explanation());
    try {
        DIRegKey(none, "anything", KEY_ALL_ACCESS, "", nullptr);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_parent_key, e.Reason());
        EXPECT_STREQ("Invalid parent key", e.Explanation());
    }
}

TEST_F(DIRegKeyTest, CopiesShareTheKeyAndReopeningOneLeavesTheOther) {
    // Allocated on the heap so that the original can be destroyed while its copy lives on.
    DIRegKey* first = new DIRegKey(Key());
    DIRegKey copy(*first);
    const HKEY shared = KeyAccess::KeyOf(*first);
    EXPECT_EQ(shared, KeyAccess::KeyOf(copy));
    delete first;
    EXPECT_EQ(1, copy.Write("v", 7ul)); // still usable

    DIRegKey reopened(copy);
    MakeSubkey("sub");
    // Reopening one copy detaches it alone; the other must keep the shared handle.
    EXPECT_EQ(1, reopened.Open(Raw(), "sub", KEY_READ));
    EXPECT_NE(shared, KeyAccess::KeyOf(reopened));
    EXPECT_EQ(shared, KeyAccess::KeyOf(copy));
}

TEST_F(DIRegKeyTest, AssignmentSharesAndSelfAssignmentChangesNothing) {
    DIRegKey key = Key();
    unsigned long value = 0;
    // A failed read puts the key in state 3 first. With state 0, a self-assignment that wrongly
    // reset the state would go unnoticed.
    EXPECT_EQ(0, key.Read("missing", value));
    ASSERT_EQ(3, key.ErrorState());
    const HKEY before = KeyAccess::KeyOf(key);
    DIRegKey& self = key;
    key = self;
    EXPECT_EQ(3, key.ErrorState());
    EXPECT_STREQ("the value does not exist", key.Explanation());
    EXPECT_EQ(before, KeyAccess::KeyOf(key));

    DIRegKey other;
    other = key;
    EXPECT_EQ(before, KeyAccess::KeyOf(other));
    EXPECT_EQ(3, other.ErrorState()); // takes over the error state
    // Assigning a key that holds none lets go of the shared one and brings over state 4.
    other = DIRegKey();
    EXPECT_EQ(4, other.ErrorState());
    EXPECT_EQ(nullptr, KeyAccess::KeyOf(other));
}

TEST_F(DIRegKeyTest, CreateByValue) {
    DIRegKey parent = Key();
    const DIRegKey made = parent.Create("made", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(0, made.ErrorState());
    EXPECT_EQ(0, parent.ErrorState());
    EXPECT_NE(nullptr, KeyAccess::KeyOf(made));
    EXPECT_TRUE(HasSubkey("made"));

    // Unlike the creating constructor, Create by value does not throw for a parent without a key;
    // it returns another key in state 4.
    DIRegKey none;
    const DIRegKey nothing = none.Create("made", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(4, nothing.ErrorState());
    EXPECT_STREQ("the key is invalid", nothing.Explanation());
    EXPECT_EQ(4, none.ErrorState());
}

struct RootCase {
    const char* what;
    HKEY handle;
    // Whether wrapping the handle succeeds; if not, it must throw invalid_parent_key. For the 32
    // bit row, 0x80000001 widened without its sign is 0x0000000080000001 on a 64 bit build, but
    // the header's root is 0xFFFFFFFF80000001, so the two match only where a handle has 4 bytes.
    bool accepted;
};

// The roots as the Windows headers define them: on x86_64 the sign-extended
// values, which 32-bit literals would miss.
const RootCase kRootCases[] = {
    {"classes root", HKEY_CLASSES_ROOT, true},
    {"current user", HKEY_CURRENT_USER, true},
    {"local machine", HKEY_LOCAL_MACHINE, true},
    {"users", HKEY_USERS, true},
    {"current config", HKEY_CURRENT_CONFIG, true},
    {"dynamic data", HKEY_DYN_DATA, true},
    {"performance data is refused", HKEY_PERFORMANCE_DATA, false},
    {"current user as a 32 bit value", reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)),
     sizeof(HKEY) == 4},
    {"ordinary handle is refused", reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), false},
};

class DIRegKeyRootTest : public testing::TestWithParam<RootCase> {};

TEST_P(DIRegKeyRootTest, WrapsOnlyThePredefinedRoots) {
    const RootCase& c = GetParam();
    if (c.accepted) {
        const KeyAccess root(c.handle);
        EXPECT_EQ(0, root.ErrorState());
        EXPECT_EQ(c.handle, root.Key());
    } else {
        try {
            KeyAccess root(c.handle);
            FAIL() << "no exception";
        } catch (const DIRegKeyE& e) {
            EXPECT_EQ(DIRegKeyE::invalid_parent_key, e.Reason());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Handles, DIRegKeyRootTest, testing::ValuesIn(kRootCases),
                         ditest::CaseName());

// Null is the one handle that is no root and yet does not throw: it gives the same state as a
// default key.
TEST(DIRegKeyNullRootTest, WrappingNullHoldsNoKey) {
    const KeyAccess root(nullptr);
    EXPECT_EQ(4, root.ErrorState());
    EXPECT_STREQ("the key is invalid", root.Explanation());
}

// Installing a handle replaces the handle only. The state stays 4, and Read goes by the state, so
// it returns 0 although a usable handle is there.
TEST_F(DIRegKeyTest, InstalledKeyKeepsTheErrorState) {
    KeyAccess key{DIRegKey()};
    key.Key(Raw());
    EXPECT_EQ(4, key.ErrorState());
    unsigned long value = 0;
    EXPECT_EQ(0, key.Read("v", value)); // still treated as holding no key
}

// Handles: a key the library opened is closed by the last copy to let go;
// roots and installed handles never are.
TEST_F(DIRegKeyTest, LastCopyClosesTheKeyItOpened) {
    HKEY handle;
    {
        const DIRegKey key = Key();
        handle = KeyAccess::KeyOf(key);
        {
            const DIRegKey copy(key);
            DIRegKey assigned;
            assigned = copy;
        }
        // Two of the three sharers are gone by now, and the key must outlive them.
        EXPECT_TRUE(IsOpenKey(handle));
    }
    EXPECT_FALSE(IsOpenKey(handle));
}

TEST_F(DIRegKeyTest, OpeningAndLettingGoManyTimesDoesNotGrowTheHandles) {
    // Wine hands a freed handle slot out again; a leak would climb.
    HKEY first = nullptr;
    // Each round drops its key before the next one opens, so the same slot comes back each time. A
    // key kept open in round 0 would already give round 1 a different handle.
    for (int i = 0; i < 500; ++i) {
        const DIRegKey key = Key();
        const HKEY handle = KeyAccess::KeyOf(key);
        if (i == 0)
            first = handle;
        ASSERT_EQ(first, handle) << "after " << i << " opens";
    }
}

TEST_F(DIRegKeyTest, ReopeningBelowTheKeyLetGoOf) {
    MakeSubkey("sub");
    KeyAccess key{Key()};
    // The handle passed as the parent is the one this object owns. The child has to be opened
    // before the old key is let go, or the parent would be closed in the middle of the call. The
    // Create below repeats this with "sub" as the parent, hence "sub\made".
    EXPECT_EQ(1, key.Open(key.Key(), "sub", KEY_ALL_ACCESS)); // the only copy of its parent
    EXPECT_EQ(1, key.Create(key.Key(), "made", KEY_ALL_ACCESS, "", nullptr));
    EXPECT_TRUE(HasSubkey("sub\\made"));
}

TEST_F(DIRegKeyTest, InstalledHandlesAndRootsAreNeverClosed) {
    HKEY raw = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Path().c_str(), 0, KEY_READ, &raw));
    {
        KeyAccess key(HKEY_CURRENT_USER);
        // Swaps the root for a handle the test opened itself. Neither the key nor its copy may
        // close it, so the test does so below.
        key.Key(raw);
        const DIRegKey copy(key);
    }
    EXPECT_TRUE(IsOpenKey(raw));
    RegCloseKey(raw);
    { const DIRegKey copy(DIRegKey::CurrentUser()); }
    // Opening a path below the root shows that the root still works after a copy of it was
    // destroyed.
    EXPECT_EQ(0, DIRegKey(DIRegKey::CurrentUser(), Path().c_str(), KEY_READ).ErrorState());
}

// Opening a root's empty subkey gives the root's own handle, which is the
// system's: letting go of that key never closes it (counted at di.dll's
// import of RegCloseKey).
int s_rootCloses = 0;
// The replaced function, kept at file scope because CountingClose is a plain callback and has
// nowhere else to find it.
decltype(&RegCloseKey) s_realClose = nullptr;

// Counts closes of the current user root only, and forwards every call so that ordinary keys are
// still really closed.
LONG WINAPI CountingClose(HKEY key) {
    if (key == HKEY_CURRENT_USER)
        ++s_rootCloses;
    return s_realClose(key);
}

TEST_F(DIRegKeyTest, EmptySubkeyOfARootNeverClosesTheRoot) {
    const ditest::RegistryImportPatch<decltype(&RegCloseKey)> patch("RegCloseKey", &CountingClose);
    ASSERT_TRUE(patch.Installed());
    // Must be set before any key is let go, since CountingClose calls through this pointer and it
    // starts out null.
    s_realClose = patch.Real();
    s_rootCloses = 0;
    {
        const DIRegKey same(DIRegKey::CurrentUser(), "", KEY_READ);
        ASSERT_EQ(0, same.ErrorState());
        // The handle came from a successful open and yet equals the root, so having opened a key
        // is not enough reason to close it.
        EXPECT_EQ(HKEY_CURRENT_USER, KeyAccess::KeyOf(same));
        const DIRegKey copy(same);
    }
    EXPECT_EQ(0, s_rootCloses);
    EXPECT_EQ(0, DIRegKey(DIRegKey::CurrentUser(), Path().c_str(), KEY_READ).ErrorState());
}

// Several threads copy, assign, re-open and destroy copies of one key. At
// the end every copy still names the key it should, and the shared key is
// closed exactly when its last copy goes.
TEST_F(DIRegKeyTest, CopiesOnManyThreads) {
    MakeSubkey("other");
    HKEY shared;
    {
        const DIRegKey original = Key();
        shared = KeyAccess::KeyOf(original);
        const int threads = 6, rounds = 2000;
        // One slot for each thread, so counting needs no lock; the main thread reads the slots
        // only after joining.
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop goes on changing it; the
            // rest outlives the workers, which are joined in this scope.
            workers.emplace_back([&, t] {
                DIRegKey mine(original);
                for (int i = 0; i < rounds; ++i) {
                    DIRegKey copy(mine);
                    DIRegKey assigned;
                    assigned = copy;
                    // Runs for i = 0, 16, ... 1984, which is 125 of the 2000 rounds in each
                    // thread.
                    if (i % 16 == 0) {
                        DIRegKey reopened(original);
                        reopened.Open(Raw(), "other", KEY_READ);
                        // The original keeps the shared key open throughout, so the system cannot
                        // give its handle value to the reopened key, and equal handles would mean
                        // the reopening failed to detach.
                        if (KeyAccess::KeyOf(reopened) == shared || !reopened)
                            ++wrong[t];
                    }
                    // Drops one share of the key and takes another to the same key, so the count
                    // of sharers keeps moving while the handle must not.
                    mine = assigned;
                    if (KeyAccess::KeyOf(mine) != shared)
                        ++wrong[t];
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(0, wrong[t]) << "thread " << t;
        EXPECT_EQ(shared, KeyAccess::KeyOf(original));
        EXPECT_TRUE(IsOpenKey(shared));
        EXPECT_EQ(1, DIRegKey(original).Write("v", 1ul));
    }
    EXPECT_FALSE(IsOpenKey(shared));
}

} // namespace

namespace {

// Key names in the process's code page whose bytes hold 0x5C that is no
// separator: in code page 932 表 (95 5C) and ソ (83 5C); in the others é.
struct CodePageNames {
    // The same two names in both forms: wide for checking through the W functions, bytes for the
    // library's narrow interface.
    std::wstring first, second; // as the system stores them
    std::string firstBytes, secondBytes;
};

CodePageNames NamesOfThisCodePage() {
    if (GetACP() == 932)
        return {L"\x8868",
                L"\x30bd"
                L"x",
                "\x95\x5c",
                "\x83\x5c"
                "x"};
    return {L"\xe9", L"x\xe9", "\xe9", "x\xe9"};
}

// The registry library hands key paths to the system whole: a double-byte
// character ending in 0x5C splits no name, in a path, when created, opened,
// enumerated and deleted. Run under code page 932 by ctest's
// di_command_line_cp932.
TEST_F(DIRegKeyTest, DoubleByteNamesAreKeptWhole) {
    // When the variable is set, a locale that failed to apply fails the test here, instead of
    // letting it pass on the easier names.
    if (const char* acp = std::getenv("DI_TEST_ACP")) {
        ASSERT_EQ(std::strtoul(acp, nullptr, 10), GetACP()) << "the locale did not take";
    }
    const CodePageNames names = NamesOfThisCodePage();
    // Under code page 932 the path is 95 5C 5C 83 5C 78: three bytes are 5C, but only the second
    // of them separates the names.
    const std::string path = names.firstBytes + "\\" + names.secondBytes;
    const DIRegKey created(Key(), path.c_str(), KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, created.ErrorState());
    HKEY wide = nullptr;
    // Opening by the wide names bypasses the code page conversion, so it shows what the system
    // really stored.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(Raw(), (names.first + L"\\" + names.second).c_str(), 0,
                                           KEY_READ, &wide));
    if (wide)
        RegCloseKey(wide);
    DWORD subkeys = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyW(Raw(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr));
    // One subkey at the top means the path made a single first level, with no stray key beside it.
    EXPECT_EQ(1u, subkeys);

    DIRegKey parent(Key(), names.firstBytes.c_str(), KEY_ALL_ACCESS);
    RWCString name, className;
    FILETIME written{};
    // This overload of Read enumerates subkeys by index; the parent has just one, so index 0 must
    // give back the second name byte for byte.
    ASSERT_EQ(1, parent.Read(0, name, className, written));
    EXPECT_EQ(names.secondBytes, name.std());
    EXPECT_EQ(0, DIRegKey(Key(), path.c_str(), KEY_READ).ErrorState());
    EXPECT_EQ(1, parent.DeleteKey(names.secondBytes.c_str()));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(Raw(), (names.first + L"\\" + names.second).c_str(), 0,
                                           KEY_READ, &wide));
}

} // namespace
