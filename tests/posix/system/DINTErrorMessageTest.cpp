// DINTErrorMessage on POSIX systems: the system's text for an errno value
// (strerror_r), shaped as on Windows: a sentence with its full stop and a
// closing line break; empty for a value the system has no text for.
#include "di/DINTErrorMessage.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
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
    {"no error", 0, "Success.\n"},
    {"ENOENT", ENOENT, "No such file or directory.\n"},
    {"EACCES", EACCES, "Permission denied.\n"},
    {"EINVAL", EINVAL, "Invalid argument.\n"},
    {"EMFILE", EMFILE, "Too many open files.\n"},
    {"ENOSPC", ENOSPC, "No space left on device.\n"},
    {"no text past the last errno", 100000, ""},
    {"customer bit", 0x2000FFFFul, ""},
    {"beyond int", static_cast<unsigned long>(INT_MAX) + 1, ""},
    {"all bits", ~0ul, ""},
};

class DINTErrorMessageTest : public testing::TestWithParam<TextCase> {};

TEST_P(DINTErrorMessageTest, TextOfTheCode) {
    EXPECT_EQ(GetParam().text, DINTErrorMessage(GetParam().code).std());
}

INSTANTIATE_TEST_SUITE_P(Table, DINTErrorMessageTest, testing::ValuesIn(kTexts),
                         ditest::CaseName());

// Every value the system knows: its own text, a full stop, a line break.
TEST(DINTErrorMessageEveryCodeTest, IsTheSystemsTextAsASentence) {
    unsigned known = 0;
    for (int value = 1; value < 200; ++value) {
        const std::string text = DINTErrorMessage(static_cast<unsigned long>(value)).std();
        if (text.empty())
            continue;
        ++known;
        const std::string own = std::strerror(value);
        EXPECT_EQ(own + (own.back() == '.' ? "" : ".") + "\n", text) << value;
    }
    EXPECT_GT(known, 100u);
}

// Threads asking at once each get the text of their own code.
TEST(DINTErrorMessageThreadsTest, EachThreadGetsItsOwnText) {
    const unsigned long codes[] = {ENOENT, EACCES, EINVAL, ENOSPC};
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
