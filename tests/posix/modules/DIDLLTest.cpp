// DIDLL against the fixture shared objects built with the tests.
#include "di/DIDLL.h"
#include "di/DIE.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char kFixture[] = DI_TEST_FIXTURE_LIBRARY;
const char kPlain[] = DI_TEST_FIXTURE_PLAIN;

// True when the fixture is loaded in this process.
bool FixtureLoaded() {
    void* const held = dlopen(kFixture, RTLD_NOW | RTLD_NOLOAD);
    if (held)
        dlclose(held);
    return held != nullptr;
}

TEST(DIDLLTest, CallsAnExport) {
    DIDLL dll(kFixture);
    const DIDLL::Function answer = dll.GetFunctionAddress("DIFixtureAnswer");
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
}

TEST(DIDLLTest, MissingExportIsNull) {
    DIDLL dll(kFixture);
    EXPECT_EQ(nullptr, dll.GetFunctionAddress("NoSuchExport"));
    // The failed look-up leaves no text for the thread's next dlerror.
    EXPECT_EQ(nullptr, dlerror());
}

TEST(DIDLLTest, FailedLoadLeavesNoLibraryHeld) {
    DIDLL dll(kFixture);
    EXPECT_THROW(dll.Load("di_no_such_library.so"), DIE);
    EXPECT_FALSE(FixtureLoaded()); // the earlier library was freed first
    EXPECT_EQ(nullptr, dll.GetFunctionAddress("DIFixtureAnswer"));
}

TEST(DIDLLTest, UnloadTwiceThenDestructionFreesOnce) {
    // A load of our own keeps the library in the process: a second free by
    // the DIDLL would take the count to zero and unload it.
    void* const ours = dlopen(kFixture, RTLD_NOW);
    ASSERT_NE(nullptr, ours);
    {
        DIDLL dll(kFixture);
        dll.Unload();
        dll.Unload();
        EXPECT_EQ(nullptr, dll.GetFunctionAddress("DIFixtureAnswer"));
    }
    EXPECT_TRUE(FixtureLoaded());
    dlclose(ours);
    EXPECT_FALSE(FixtureLoaded());
}

TEST(DIDLLTest, LoadReplacesTheLibraryHeld) {
    DIDLL dll(kFixture);
    dll.Load(kPlain);
    EXPECT_FALSE(FixtureLoaded());
    EXPECT_NE(nullptr, dll.GetFunctionAddress("DIFixturePlain"));
    EXPECT_EQ(nullptr, dll.GetFunctionAddress("DIFixtureAnswer"));
}

// Loads that fail: the reason is an errno value, the text the same as on
// Windows.
struct FailureCase {
    const char* what;
    std::string path; // "" for a null path
    int reason;
};

class DIDLLFailureTest : public ::testing::TestWithParam<FailureCase> {
protected:
    static void SetUpTestSuite() { std::ofstream(NotALibrary()) << "not a shared object\n"; }
    static void TearDownTestSuite() { std::remove(NotALibrary().c_str()); }

public:
    // A text file named for this process (tests run in parallel).
    static std::string NotALibrary() {
        return ::testing::TempDir() + "di_not_a_library_" + std::to_string(getpid()) + ".so";
    }
};

TEST_P(DIDLLFailureTest, ThrowsTheReasonAndTheText) {
    const FailureCase& c = GetParam();
    const char* const path = c.what == std::string("null path") ? nullptr : c.path.c_str();
    try {
        DIDLL dll(path);
        FAIL() << "loaded " << c.path;
    } catch (const DIE& e) {
        EXPECT_EQ(c.reason, e.Reason()) << c.path;
        EXPECT_EQ("Unable to load a DLL using the pathname, " + c.path, e.Explanation());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, DIDLLFailureTest,
    // The reasons are the Win32 codes LoadLibrary gives: ERROR_MOD_NOT_FOUND,
    // ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ERROR_INVALID_PARAMETER.
    ::testing::Values(FailureCase{"missing file", "/nonexistent/di_no_such_library.so", 126},
                      FailureCase{"bare name found nowhere", "di_no_such_library.so", 126},
                      FailureCase{"directory", "/", 5},
                      FailureCase{"not a shared object", DIDLLFailureTest::NotALibrary(), 193},
                      FailureCase{"null path", "", 87}),
    ditest::CaseName());

} // namespace
