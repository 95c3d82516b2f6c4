// The Win32 codes that the POSIX side's errno values stand for, and the
// reasons DIFileE sorts them into: the outcomes of the Windows side.
#include "di/DIFileE.h"

#include "common/CaseName.h"
#include "internal/posix/ErrnoWin32Code.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The reason of -1 in some rows is the value that Reason() must return for them, not a mark to
// leave the check out.
struct ErrnoCase {
    const char* what;
    // An errno without a counterpart is kept in the low bits under 0x20000000, the bit Windows
    // reserves for applications' own codes, so it cannot be taken for a system code: ERANGE, 34,
    // gives 0x20000022. A value of 0 is no error number and gives 31 instead.
    int value;
    unsigned long code;
    int reason; // DIFileE's for the code
};

// clang-format off
const ErrnoCase kErrnoCases[] = {
    {"ENOENT file not found", ENOENT, 2, DIFileE::os_failure},
    {"ENOTDIR path not found", ENOTDIR, 3, DIFileE::os_failure},
    {"EMFILE too many open files", EMFILE, 4, DIFileE::os_failure},
    {"ENFILE too many open files", ENFILE, 4, DIFileE::os_failure},
    {"EACCES access denied", EACCES, 5, DIFileE::os_failure},
    {"EPERM access denied", EPERM, 5, DIFileE::os_failure},
    {"EISDIR access denied", EISDIR, 5, DIFileE::os_failure},
    {"EBADF invalid handle", EBADF, 6, DIFileE::os_failure},
    {"ENOMEM not enough memory", ENOMEM, 8, -1},
    {"EXDEV not same device", EXDEV, 17, DIFileE::os_failure},
    {"EROFS write protect", EROFS, 19, DIFileE::os_failure},
    {"ETXTBSY sharing violation", ETXTBSY, 32, DIFileE::os_failure},
    {"EEXIST file exists", EEXIST, 80, DIFileE::os_failure},
    {"EINVAL invalid parameter", EINVAL, 87, -1},
    {"ENOSPC disk full", ENOSPC, 112, DIFileE::os_failure},
    {"ENOTEMPTY directory not empty", ENOTEMPTY, 145, DIFileE::os_failure},
    {"EBUSY busy", EBUSY, 170, DIFileE::os_failure},
    {"ENAMETOOLONG file name exceeds range", ENAMETOOLONG, 206, DIFileE::os_failure},
    {"EINTR operation aborted", EINTR, 995, DIFileE::os_failure},
    {"EIO device error", EIO, 1117, -1},
    {"ELOOP cannot resolve the name", ELOOP, 1921, -1},
    {"no errno general failure", 0, 31, -1},
    {"ERANGE under the customer bit", ERANGE, 0x20000000ul | ERANGE, -1},
    {"EAGAIN under the customer bit", EAGAIN, 0x20000000ul | EAGAIN, -1},
};
// clang-format on

class ErrnoWin32CodeTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoWin32CodeTest, MapsAndSorts) {
    const ErrnoCase& c = GetParam();
    EXPECT_EQ(c.code, di::detail::Win32CodeFromErrno(c.value));
    // The constructor takes the code as a long. Even the codes with the customer bit fit into 31
    // bits, so the cast keeps them positive and OSError can return the same number, whether or not
    // the code has a reason of its own.
    const DIFileE e(static_cast<long>(di::detail::Win32CodeFromErrno(c.value)), "f", 1, nullptr);
    EXPECT_EQ(c.reason, e.Reason());
    EXPECT_EQ(c.code, e.OSError());
}

// Makes each row a test of its own, so one wrong mapping does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, ErrnoWin32CodeTest, testing::ValuesIn(kErrnoCases),
                         ditest::CaseName());

} // namespace
