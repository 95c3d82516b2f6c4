// di.dll describes itself: its version resource carries the project's
// version, as file and product version and as text.
#include "di/DIVersionInfo.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DILibraryResourceTest, VersionResourceIsTheProjectVersion) {
    const DIVersionInfo info(ditest::ProgramBesideMe("di.dll").c_str());
    for (const DIVersionInfo::Version v : {info.FileVersion(), info.ProductVersion()}) {
        EXPECT_EQ(DI_TEST_VERSION_MAJOR, v.major);
        EXPECT_EQ(DI_TEST_VERSION_MINOR, v.minor);
        EXPECT_EQ(DI_TEST_VERSION_PATCH, v.release);
        EXPECT_EQ(0, v.build);
    }
    RWCString text;
    ASSERT_EQ(1,
              info.Read("ProductVersion", text, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_EQ(RWCString(DI_TEST_VERSION), text);
    ASSERT_EQ(
        1, info.Read("OriginalFilename", text, DIVersionInfo::us_english, DIVersionInfo::unicode));
    EXPECT_EQ(RWCString("di.dll"), text);
}

} // namespace
