// DIDLL against the fixture DLL built with the tests.
#include "di/DIDLL.h"
#include "di/DIE.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const char kFixture[] = "di_fixture_module.dll";

// 1 when the fixture is loaded in this process.
bool FixtureLoaded() {
    return GetModuleHandleA(kFixture) != nullptr;
}

TEST(DIDLLTest, CallsAStandardCallExport) {
    DIDLL dll(ditest::ProgramBesideMe(kFixture).c_str());
    const DIDLL::Function answer = dll.GetFunctionAddress("DIFixtureAnswer");
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
}

TEST(DIDLLTest, MissingExportIsNull) {
    DIDLL dll(ditest::ProgramBesideMe(kFixture).c_str());
    EXPECT_EQ(nullptr, dll.GetFunctionAddress("NoSuchExport"));
}

TEST(DIDLLTest, MissingLibraryThrowsTheSystemCode) {
    const std::string path = ditest::ProgramBesideMe("di_no_such_library.dll");
    try {
        DIDLL dll(path.c_str());
        FAIL() << "loaded a library that does not exist";
    } catch (const DIE& e) {
        EXPECT_EQ(ERROR_MOD_NOT_FOUND, e.Reason());
        EXPECT_EQ("Unable to load a DLL using the pathname, " + path, e.Explanation());
    }
}

TEST(DIDLLTest, FailedLoadLeavesNoLibraryHeld) {
    DIDLL dll(ditest::ProgramBesideMe(kFixture).c_str());
    EXPECT_THROW(dll.Load("di_no_such_library.dll"), DIE);
    EXPECT_FALSE(FixtureLoaded()); // the earlier library was freed first
    EXPECT_EQ(nullptr, dll.GetFunctionAddress("DIFixtureAnswer"));
}

TEST(DIDLLTest, UnloadTwiceThenDestructionFreesOnce) {
    // A load of our own keeps the library in the process: a second free by
    // the DIDLL would take the count to zero and unload it.
    const HMODULE ours = LoadLibraryA(ditest::ProgramBesideMe(kFixture).c_str());
    ASSERT_NE(nullptr, ours);
    {
        DIDLL dll(ditest::ProgramBesideMe(kFixture).c_str());
        dll.Unload();
        dll.Unload();
        EXPECT_EQ(nullptr, dll.GetFunctionAddress("DIFixtureAnswer"));
    }
    EXPECT_TRUE(FixtureLoaded());
    FreeLibrary(ours);
    EXPECT_FALSE(FixtureLoaded());
}

TEST(DIDLLTest, LoadReplacesTheLibraryHeld) {
    DIDLL dll(ditest::ProgramBesideMe(kFixture).c_str());
    dll.Load(ditest::ProgramBesideMe("di_fixture_plain.dll").c_str());
    EXPECT_FALSE(FixtureLoaded());
    EXPECT_NE(nullptr, dll.GetFunctionAddress("DIFixturePlain"));
}

} // namespace
