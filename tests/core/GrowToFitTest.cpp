#include "internal/GrowToFit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using di::detail::GrowBuffer;
using di::detail::GrowPairToFit;
using di::detail::GrowToFit;
namespace win32 = di::detail::win32;

namespace {

// A system call that copies `data` when it fits, else answers `tooSmall`
// with the size needed (or nothing, when it does not report it).
struct FakeRead {
    std::string data;
    long tooSmall = win32::kMoreData;
    bool reportsSize = true;
    int calls = 0;

    long operator()(char* buffer, std::size_t capacity, std::size_t& size) {
        ++calls;
        if (data.size() > capacity) {
            size = reportsSize ? data.size() : 0;
            return tooSmall;
        }
        std::memcpy(buffer, data.data(), data.size());
        size = data.size();
        return win32::kSuccess;
    }
};

std::string Read(FakeRead& call, long& status) {
    GrowBuffer buffer;
    std::size_t size = 0;
    status = GrowToFit(buffer, call, size);
    return std::string(buffer.Data(), size);
}

} // namespace

TEST(GrowToFit, DataThatFitsTakesOneCall) {
    FakeRead call{"abc"};
    long status = -1;
    EXPECT_EQ(Read(call, status), "abc");
    EXPECT_EQ(status, win32::kSuccess);
    EXPECT_EQ(call.calls, 1);
}

TEST(GrowToFit, GrowsOnBothTooSmallAnswers) {
    struct Case {
        const char* what;
        long tooSmall;
        bool reportsSize;
        std::size_t length;
    } cases[] = {
        {"more data, size reported", win32::kMoreData, true, 5000},
        {"more data, size unknown", win32::kMoreData, false, 5000},
        {"insufficient buffer, size reported", win32::kInsufficientBuffer, true, 70000},
        {"insufficient buffer, size unknown", win32::kInsufficientBuffer, false, 257},
    };
    for (const Case& c : cases) {
        FakeRead call{std::string(c.length, 'x'), c.tooSmall, c.reportsSize};
        long status = -1;
        EXPECT_EQ(Read(call, status), call.data) << c.what;
        EXPECT_EQ(status, win32::kSuccess) << c.what;
        if (c.reportsSize) {
            EXPECT_EQ(call.calls, 2) << c.what;
        }
    }
}

TEST(GrowToFit, AsksAgainWhenTheSizeChangedBetweenCalls) {
    // The data grows after each answer, twice, then holds still.
    struct Growing {
        std::string data = std::string(300, 'a');
        int calls = 0;
        long operator()(char* buffer, std::size_t capacity, std::size_t& size) {
            ++calls;
            if (data.size() > capacity) {
                size = data.size();
                if (calls <= 2)
                    data.append(1000, 'b');
                return win32::kMoreData;
            }
            std::memcpy(buffer, data.data(), data.size());
            size = data.size();
            return win32::kSuccess;
        }
    } call;
    GrowBuffer buffer;
    std::size_t size = 0;
    EXPECT_EQ(GrowToFit(buffer, call, size), win32::kSuccess);
    EXPECT_EQ(std::string(buffer.Data(), size), call.data);
    EXPECT_EQ(call.calls, 4);
}

TEST(GrowToFit, GivesUpWithMoreDataOnEndlessGrowthOrOtherFailures) {
    struct Endless {
        long operator()(char*, std::size_t capacity, std::size_t& size) {
            size = capacity + 1;
            return win32::kMoreData;
        }
    } endless;
    GrowBuffer buffer;
    std::size_t size = 99;
    EXPECT_EQ(GrowToFit(buffer, endless, size), win32::kMoreData);
    EXPECT_EQ(size, 0u);

    struct Huge {
        long operator()(char*, std::size_t, std::size_t& size) {
            size = di::detail::kGrowLimit + 1;
            return win32::kMoreData;
        }
    } huge;
    EXPECT_EQ(GrowToFit(buffer, huge, size), win32::kMoreData);

    // Any other status passes through at once.
    struct Missing {
        long operator()(char*, std::size_t, std::size_t&) { return win32::kFileNotFound; }
    } missing;
    EXPECT_EQ(GrowToFit(buffer, missing, size), win32::kFileNotFound);
}

namespace {

// A system call that fills two buffers (a name and a class text) when both
// fit; else it answers ERROR_MORE_DATA and, when it tells, which one did not.
struct FakePairRead {
    std::string first, second;
    bool tells = true;
    int calls = 0;
    std::size_t firstGrowths = 0, secondGrowths = 0;
    std::size_t lastFirst = 0, lastSecond = 0;

    long operator()(di::detail::PairRound& r) {
        ++calls;
        firstGrowths += r.firstCapacity != lastFirst && lastFirst != 0;
        secondGrowths += r.secondCapacity != lastSecond && lastSecond != 0;
        lastFirst = r.firstCapacity;
        lastSecond = r.secondCapacity;
        const bool firstFits = first.size() < r.firstCapacity;
        const bool secondFits = second.size() < r.secondCapacity;
        if (!firstFits || !secondFits) {
            r.growFirst = tells && !firstFits;
            r.growSecond = tells && !secondFits;
            return win32::kMoreData;
        }
        std::memcpy(r.first, first.data(), first.size());
        std::memcpy(r.second, second.data(), second.size());
        r.firstSize = first.size();
        r.secondSize = second.size();
        return win32::kSuccess;
    }
};

} // namespace

TEST(GrowPairToFit, GrowsOnlyTheBufferThatDidNotFit) {
    struct Case {
        const char* what;
        std::size_t first, second;
        bool tells;
        int calls;
        std::size_t firstGrowths, secondGrowths;
    } cases[] = {
        {"both fit: one call", 10, 20, true, 1, 0, 0},
        {"long first: only it grows", 300, 20, true, 2, 1, 0},
        {"long second: only it grows", 10, 1000, true, 3, 0, 2},
        {"both long, told", 300, 300, true, 2, 1, 1},
        {"long first, untold: both grow", 300, 10, false, 2, 1, 1},
    };
    for (const Case& c : cases) {
        FakePairRead call{std::string(c.first, 'n'), std::string(c.second, 'c'), c.tells};
        GrowBuffer first, second;
        std::size_t firstSize = 99, secondSize = 99;
        EXPECT_EQ(GrowPairToFit(first, second, call, firstSize, secondSize), win32::kSuccess)
            << c.what;
        EXPECT_EQ(std::string(first.Data(), firstSize), call.first) << c.what;
        EXPECT_EQ(std::string(second.Data(), secondSize), call.second) << c.what;
        EXPECT_EQ(call.calls, c.calls) << c.what;
        EXPECT_EQ(call.firstGrowths, c.firstGrowths) << c.what;
        EXPECT_EQ(call.secondGrowths, c.secondGrowths) << c.what;
    }
}

TEST(GrowPairToFit, FailuresPassThroughAndEndlessGrowthGivesUp) {
    GrowBuffer first, second;
    std::size_t firstSize = 99, secondSize = 99;
    const auto missing = [](di::detail::PairRound&) { return win32::kNoMoreItems; };
    EXPECT_EQ(GrowPairToFit(first, second, missing, firstSize, secondSize), win32::kNoMoreItems);
    EXPECT_EQ(firstSize, 0u);
    EXPECT_EQ(secondSize, 0u);

    int calls = 0;
    const auto endless = [&calls](di::detail::PairRound& r) {
        ++calls;
        r.growSecond = true;
        return win32::kMoreData;
    };
    firstSize = secondSize = 99;
    EXPECT_EQ(GrowPairToFit(first, second, endless, firstSize, secondSize), win32::kMoreData);
    EXPECT_EQ(calls, di::detail::kGrowRounds);
    EXPECT_EQ(first.Capacity(), GrowBuffer::kSmallSize); // never asked to grow
    EXPECT_EQ(firstSize, 0u);
    EXPECT_EQ(secondSize, 0u);
}
