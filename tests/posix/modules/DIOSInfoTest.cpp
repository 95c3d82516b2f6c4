// The version functions against what uname reports to the test itself.
#include "di/DIOSInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first three numbers of release, read with strtoul.
std::vector<unsigned long> ReleaseNumbers(const char* release) {
    std::vector<unsigned long> numbers;
    const char* at = release;
    while (numbers.size() < 3) {
        if (*at < '0' || *at > '9')
            break;
        char* end = nullptr;
        numbers.push_back(std::strtoul(at, &end, 10));
        if (*end != '.')
            break;
        at = end + 1;
    }
    numbers.resize(3, 0);
    return numbers;
}

TEST(DIOSInfoTest, NumbersAreTheKernelRelease) {
    struct utsname name;
    ASSERT_EQ(0, uname(&name));
    const std::vector<unsigned long> numbers = ReleaseNumbers(name.release);
    EXPECT_EQ(numbers[0], DIOSMajorVersion()) << name.release;
    EXPECT_EQ(numbers[1], DIOSMinorVersion()) << name.release;
    EXPECT_EQ(numbers[2], DIOSBuild()) << name.release;
    EXPECT_NE(0ul, DIOSMajorVersion() + DIOSMinorVersion()) << name.release;
}

TEST(DIOSInfoTest, AdditionalTextIsNameReleaseAndVersion) {
    struct utsname name;
    ASSERT_EQ(0, uname(&name));
    const std::string expected =
        std::string(name.sysname) + ' ' + name.release + ' ' + name.version;
    EXPECT_EQ(expected, DIOSAdditionalInfo().std());
}

TEST(DIOSInfoTest, PlatformIsOther) {
    EXPECT_EQ(DI_OS_other, DIOSPlatform());
}

// Threads that race to the first use (each test runs in a process of its
// own) all see the one record.
TEST(DIOSInfoTest, ThreadsSeeOneRecord) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::string& s : seen)
        threads.emplace_back(
            [&s] { s = std::to_string(DIOSMajorVersion()) + DIOSAdditionalInfo().std(); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& s : seen)
        EXPECT_EQ(std::to_string(DIOSMajorVersion()) + DIOSAdditionalInfo().std(), s);
}

} // namespace
