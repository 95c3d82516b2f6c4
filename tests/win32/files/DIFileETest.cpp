// The Windows runtime's own errno numbers, which the file exception's errno
// table is written in.
#include "di/DIFileE.h"

#include <gtest/gtest.h>

namespace {

TEST(DIFileERuntimeTest, ErrnoTableInTheRuntimesNumbers) {
    // EPERM, ENOENT, EIO, EBADF, EACCES, EINVAL, ENFILE, EMFILE, ENOSPC, EDEADLOCK.
    const int inside[] = {1, 2, 5, 9, 13, 22, 23, 24, 28, 36};
    const int outside[] = {0, 3, 4, 6, 8, 10, 12, 14, 17, 21, 25, 27, 29, 35, 37, 42};
    for (int value : inside)
        EXPECT_EQ(DIFileE::crt_failure, DIFileE::errnoToReason(value)) << value;
    for (int value : outside)
        EXPECT_EQ(-1, DIFileE::errnoToReason(value)) << value;
}

} // namespace
