#include "internal/OverwritePass.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Chunk = std::pair<unsigned long long, unsigned>;

// The chunks a pass over size bytes writes, when the writes numbered in
// failing fail (write nothing) and those in shortened write one byte less.
std::vector<Chunk> Pass(unsigned long long size, std::vector<int> failing,
                        std::vector<int> shortened = {}) {
    std::vector<Chunk> chunks;
    di::detail::OverwritePass(size, [&](unsigned long long offset, unsigned length) -> unsigned {
        const int n = static_cast<int>(chunks.size());
        chunks.emplace_back(offset, length);
        for (int f : failing)
            if (f == n)
                return 0;
        for (int s : shortened)
            if (s == n)
                return length - 1;
        return length;
    });
    return chunks;
}

TEST(OverwritePass, CoversTheLengthInChunksOf255) {
    EXPECT_EQ((std::vector<Chunk>{{0, 255}, {255, 255}, {510, 255}, {765, 235}}), Pass(1000, {}));
    EXPECT_EQ((std::vector<Chunk>{{0, 255}}), Pass(255, {}));
    EXPECT_TRUE(Pass(0, {}).empty());
}

TEST(OverwritePass, FailedAndShortWritesDoNotEndThePass) {
    const std::vector<Chunk> whole{{0, 255}, {255, 255}, {510, 255}, {765, 235}};
    EXPECT_EQ(whole, Pass(1000, {0}));
    EXPECT_EQ(whole, Pass(1000, {1, 2}));
    EXPECT_EQ(whole, Pass(1000, {}, {0, 1}));
}

} // namespace
