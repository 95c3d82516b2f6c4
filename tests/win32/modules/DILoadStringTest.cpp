// DILoadString against the string resources of the fixture DLL.
#include "di/DIE.h"
#include "di/DILoadString.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string Digits(unsigned length) {
    std::string s;
    while (s.size() < length)
        s += "0123456789";
    return s.substr(0, length);
}

class DILoadStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(ditest::ProgramBesideMe("di_fixture_module.dll").c_str());
        ASSERT_NE(nullptr, module_);
    }
    void TearDown() override { FreeLibrary(module_); }

    HMODULE module_ = nullptr;
};

struct StringCase {
    unsigned id;
    std::string expected;
};

TEST_F(DILoadStringTest, ReturnsTheWholeText) {
    const StringCase cases[] = {
        {101, "ten chars!"}, // fits the first buffer
        {102, Digits(300)},  // cut by the first load, whole from the first heap buffer
        {103, Digits(5000)}, // longer than the first heap buffer
    };
    for (const StringCase& c : cases) {
        const RWCString text = DILoadString(c.id, module_);
        EXPECT_EQ(c.expected, text.std()) << "id " << c.id;
    }
}

TEST_F(DILoadStringTest, MissingIdThrows) {
    std::ostringstream expected;
    expected << "DILoadString: Unable to load the string resource, 999, using the HINSTANCE, 0x"
             << std::hex << reinterpret_cast<std::uintptr_t>(module_);
    try {
        DILoadString(999, module_);
        FAIL() << "loaded a string that does not exist";
    } catch (const DIE& e) {
        EXPECT_EQ(0, e.Reason());
        EXPECT_EQ(expected.str(), e.Explanation());
    }
}

// String ids are 16 bits wide and the system reads only the low word, so a
// larger id would wrap onto another string: it names none.
TEST_F(DILoadStringTest, IdPastSixteenBitsNamesNoString) {
    for (const unsigned id : {0x10000u + 101, 0xFFFFFFFFu}) {
        try {
            const RWCString text = DILoadString(id, module_);
            ADD_FAILURE() << "id " << id << " loaded " << text.data();
        } catch (const DIE& e) {
            EXPECT_EQ(0, e.Reason()) << "id " << id;
            const std::string expected =
                "DILoadString: Unable to load the string resource, " + std::to_string(id) + ",";
            EXPECT_EQ(0u, std::string(e.Explanation()).find(expected)) << e.Explanation();
        }
    }
}

} // namespace
