// DIMessageBox on POSIX systems, in a real child (the message box helper):
// there is no window system to show a box in, so the box is written to the
// child's standard error stream and answered with its default button.
#include "common/CaseName.h"
#include "posix/files/ChildRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// What one run of the helper left behind. The defaults describe a child that did not start, so
// tests assert started and finished before they trust the rest.
struct BoxRun {
    bool started = false, finished = false;
    std::string output, error;
    // The raw wait status, to be read with WIFEXITED and WEXITSTATUS; it is not the exit code
    // itself.
    int status = -1;
};

// Runs the helper to its end and collects both streams. The arguments are argument zero, the
// number of calls, the caption and the box type, so {"box", "2", "Twice", "0"} shows two boxes
// with one OK button each.
BoxRun RunBox(const std::vector<std::string>& args,
              ditest::ChildRun::ErrorStream stream = ditest::ChildRun::ErrorStream::pipe,
              const std::string& errorFile = "") {
    BoxRun run;
    ditest::ChildRun child;
    run.started = child.Start(DI_TEST_MESSAGE_BOX, args, stream, errorFile);
    if (run.started)
        run.finished = child.Finish(run.output, run.error, run.status);
    return run;
}

struct CaptionCase {
    const char* what;
    const char* argument0;
    const char* caption; // "-": none
    const char* shown;
};

// clang-format off
const CaptionCase kCaptions[] = {
    {"program name as started, nothing appended", "capprobe", "-", "capprobe"},
    {"with an extension", "capprobe.exe", "-", "capprobe.exe"},
    {"a path", "/opt/sub.dir/capprobe", "-", "/opt/sub.dir/capprobe"},
    {"blanks are no quotes", "/with blank/capprobe", "-", "/with blank/capprobe"},
    {"explicit caption used as given", "capprobe", "Explicit", "Explicit"},
};
// clang-format on

class DIMessageBoxCaptionTest : public testing::TestWithParam<CaptionCase> {};

// The helper prints the result to standard output while the box goes to the error stream, so both
// can be compared whole. A box with one button has no choice to report, so its text line must be
// all there is.
TEST_P(DIMessageBoxCaptionTest, CaptionFromArgumentZero) {
    const CaptionCase& c = GetParam();
    const BoxRun run = RunBox({c.argument0, "1", c.caption, "0"});
    ASSERT_TRUE(run.started && run.finished);
    EXPECT_EQ("result=1\n", run.output);
    EXPECT_EQ(std::string(c.shown) + ": di message box probe\n", run.error);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DIMessageBoxCaptionTest, testing::ValuesIn(kCaptions),
                         ditest::CaseName());

struct TypeCase {
    const char* what;
    // Passed on as text. In a Win32 box type the lowest hex digit picks the set of buttons, the
    // next one the icon and the third the default button, counted from 0: 0x104 is Yes and No with
    // the second as default, so No.
    const char* type;
    // The Win32 number of the button, such as 6 for Yes and 7 for No. Type 0x303 asks for a fourth
    // button where there are three, so the first one answers: 6.
    int result;
    const char* answer; // the button named on the second line, "" for none
};

// clang-format off
const TypeCase kTypes[] = {
    {"OK", "0x0", 1, ""},
    {"OK with an icon", "0x10", 1, ""},
    {"OK Cancel", "0x1", 1, "OK"},
    {"OK Cancel second button", "0x101", 2, "Cancel"},
    {"Abort Retry Ignore third button", "0x202", 5, "Ignore"},
    {"Yes No Cancel", "0x3", 6, "Yes"},
    {"Yes No Cancel fourth button is none", "0x303", 6, "Yes"},
    {"Yes No second button", "0x104", 7, "No"},
    {"Retry Cancel", "0x5", 4, "Retry"},
    {"Cancel Try Continue second button", "0x106", 10, "Try Again"},
    {"Cancel Try Continue third button", "0x206", 11, "Continue"},
};
// clang-format on

class DIMessageBoxTypeTest : public testing::TestWithParam<TypeCase> {};

// Expects the text line for each type, and a second line naming the button only where the box
// offers more than one.
TEST_P(DIMessageBoxTypeTest, AnsweredWithTheDefaultButton) {
    const TypeCase& c = GetParam();
    const BoxRun run = RunBox({"box", "1", "Box", c.type});
    ASSERT_TRUE(run.started && run.finished);
    EXPECT_EQ("result=" + std::to_string(c.result) + "\n", run.output);
    std::string expected = "Box: di message box probe\n";
    if (*c.answer)
        expected += std::string("Box: [") + c.answer + "] (the default button)\n";
    EXPECT_EQ(expected, run.error);
}

INSTANTIATE_TEST_SUITE_P(Table, DIMessageBoxTypeTest, testing::ValuesIn(kTypes),
                         ditest::CaseName());

TEST(DIMessageBoxTest, TypeWithoutButtonsShowsNothing) {
    // 7 is past the last set of buttons, so the call must fail with 0 before it writes a thing.
    const BoxRun run = RunBox({"box", "1", "Box", "0x7"});
    ASSERT_TRUE(run.started && run.finished);
    EXPECT_EQ("result=0\n", run.output);
    EXPECT_EQ("", run.error);
}

// Two equal calls give two equal lines and two results, so a repeated box is neither merged nor
// left out.
TEST(DIMessageBoxTest, EveryCallShowsItsBox) {
    const BoxRun run = RunBox({"box", "2", "Twice", "0"});
    ASSERT_TRUE(run.started && run.finished);
    EXPECT_EQ("result=1\nresult=1\n", run.output);
    EXPECT_EQ("Twice: di message box probe\nTwice: di message box probe\n", run.error);
}

// Where the error stream takes nothing, no box could be shown: 0, and the
// process goes on (no signal ends it).
TEST(DIMessageBoxTest, ErrorStreamThatTakesNothingGivesZero) {
    // Three ways for a write to fail: no open descriptor, a device that reports no space, and a
    // pipe whose read end is gone.
    struct Case {
        const char* what;
        ditest::ChildRun::ErrorStream stream;
        const char* file;
    } const cases[] = {
        {"closed", ditest::ChildRun::ErrorStream::closed, ""},
        {"a full device", ditest::ChildRun::ErrorStream::file, "/dev/full"},
        {"a pipe without reader", ditest::ChildRun::ErrorStream::broken, ""},
    };
    for (const Case& c : cases) {
        const BoxRun run = RunBox({"box", "1", "Box", "0"}, c.stream, c.file);
        ASSERT_TRUE(run.started && run.finished) << c.what;
        // The result still arrives because it travels on standard output, which stays a working
        // pipe in each case.
        EXPECT_EQ("result=0\n", run.output) << c.what;
        // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default.
        // WIFEXITED would then be false, so this check shows that the signal did no harm.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.what;
    }
}

} // namespace
