#include "internal/FileTime.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>

using di::detail::FileTimeFromSeconds;
using di::detail::kLatestFileTimeSeconds;
using di::detail::SecondsFromFileTime;

namespace {

// Seconds since 1970 and the file time the system gives for them.
struct FileTimeCase {
    const char* what;
    long long seconds;
    unsigned long long ticks;
};

const FileTimeCase kFileTimeCases[] = {
    {"first_second_of_1601", -11644473600LL, 0},
    {"unix_epoch", 0, 116444736000000000ULL},
    {"year_2000", 946684800, 0x01BF53EB256D4000ULL},
    {"past_32_bit_time_t", 4102444800LL, 157469184000000000ULL},
    {"latest_file_time", kLatestFileTimeSeconds, 9223372036850000000ULL},
};

class FileTimeTest : public testing::TestWithParam<FileTimeCase> {};

} // namespace

TEST_P(FileTimeTest, ConvertsBothWays) {
    const FileTimeCase& c = GetParam();
    std::uint32_t low = 0, high = 0;
    ASSERT_TRUE(FileTimeFromSeconds(c.seconds, low, high));
    EXPECT_EQ(c.ticks, (static_cast<unsigned long long>(high) << 32) | low);
    if (c.ticks != 0) { // the zero file time means "not kept"
        EXPECT_EQ(c.seconds, SecondsFromFileTime(low, high));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileTimeTest, testing::ValuesIn(kFileTimeCases),
                         ditest::CaseName());

TEST(FileTime, TimesNoFileTimeHoldsAreRefusedAndLeaveTheWords) {
    for (long long seconds : {-11644473601LL, kLatestFileTimeSeconds + 1}) {
        std::uint32_t low = 7, high = 9;
        EXPECT_FALSE(FileTimeFromSeconds(seconds, low, high)) << seconds;
        EXPECT_EQ(7u, low) << seconds;
        EXPECT_EQ(9u, high) << seconds;
    }
}

TEST(FileTime, ZeroMeansNotKeptAndPartsOfASecondRoundDown) {
    EXPECT_EQ(0, SecondsFromFileTime(0, 0));
    // One tick past 1601, and the last tick of 1969.
    EXPECT_EQ(-11644473600LL, SecondsFromFileTime(1, 0));
    const unsigned long long lastTickOf1969 = 116444736000000000ULL - 1;
    EXPECT_EQ(-1, SecondsFromFileTime(static_cast<std::uint32_t>(lastTickOf1969),
                                      static_cast<std::uint32_t>(lastTickOf1969 >> 32)));
    // A file time past the largest the system takes still reads.
    EXPECT_EQ(1833029933770LL, SecondsFromFileTime(0xFFFFFFFFu, 0xFFFFFFFFu));
}
