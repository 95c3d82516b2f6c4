// DINTErrorMessage on POSIX systems: the text of a Win32 code, as the library
// reports codes there, is the system's text (strerror_r) of the errno value
// the code stands for, shaped as on Windows: a sentence with its full stop
// and a closing line break; empty for a code no errno value stands for.
#include "di/DINTErrorMessage.h"

#include "common/CaseName.h"
#include "internal/posix/ErrnoWin32Code.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TextCase {
    const char* what;
    unsigned long code;
    const char* text; // in the "C" locale these tests run in
};

const TextCase kTexts[] = {
    {"ERROR_SUCCESS", 0, "Success.\n"},
    {"ERROR_FILE_NOT_FOUND", 2, "No such file or directory.\n"},
    {"ERROR_PATH_NOT_FOUND", 3, "Not a directory.\n"},
    {"ERROR_TOO_MANY_OPEN_FILES", 4, "Too many open files.\n"},
    {"ERROR_ACCESS_DENIED", 5, "Permission denied.\n"},
    {"ERROR_INVALID_PARAMETER", 87, "Invalid argument.\n"},
    {"ERROR_DISK_FULL", 112, "No space left on device.\n"},
    {"ERROR_BAD_EXE_FORMAT", 193, "Exec format error.\n"},
    {"errno without a Win32 code", 0x20000000ul | EPROTO, "Protocol error.\n"},
    {"Win32 code no errno stands for", 1359, ""},
    {"customer bit past every errno", 0x2000FFFFul, ""},
    {"all bits", ~0ul, ""},
};

class DINTErrorMessageTest : public testing::TestWithParam<TextCase> {};

TEST_P(DINTErrorMessageTest, TextOfTheCode) {
    EXPECT_EQ(GetParam().text, DINTErrorMessage(GetParam().code).std());
}

INSTANTIATE_TEST_SUITE_P(Table, DINTErrorMessageTest, testing::ValuesIn(kTexts),
                         ditest::CaseName());

// The code the library reports for every errno value the system knows gives
// the system's own text of an errno value that stands for the same code, as
// a sentence with a line break.
TEST(DINTErrorMessageEveryCodeTest, IsTheSystemsTextOfTheCodesErrno) {
    unsigned known = 0;
    for (int value = 1; value < 200; ++value) {
        const unsigned long code = di::detail::Win32CodeFromErrno(value);
        const std::string text = DINTErrorMessage(code).std();
        if (text.empty())
            continue;
        ++known;
        int back = -1;
        ASSERT_TRUE(di::detail::ErrnoFromWin32Code(code, back)) << value;
        EXPECT_EQ(code, di::detail::Win32CodeFromErrno(back)) << value;
        const std::string own = std::strerror(back);
        EXPECT_EQ(own + (own.back() == '.' ? "" : ".") + "\n", text) << value;
    }
    EXPECT_GT(known, 100u);
}

// Threads asking at once each get the text of their own code.
TEST(DINTErrorMessageThreadsTest, EachThreadGetsItsOwnText) {
    const unsigned long codes[] = {2, 5, 87, 112}; // Win32 codes of four errno values
    std::vector<std::string> wrong(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &codes, &wrong] {
            const std::string expected = DINTErrorMessage(codes[t]).std();
            for (int i = 0; i < 2000; ++i)
                if (DINTErrorMessage(codes[t]).std() != expected) {
                    wrong[t] = expected;
                    return;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ("", wrong[t]) << codes[t];
}

} // namespace
