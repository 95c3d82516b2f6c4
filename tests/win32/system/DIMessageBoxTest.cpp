// DIMessageBox for real, on the virtual display: each case starts the probe
// helper, which notes every box its thread shows (caption, owner window) and
// closes it with OK (see helpers/). The rows run at once, as separate
// processes, with captions that differ only in case: each probe knows its
// own box from a hook on its thread, never by searching for the caption.
#include "common/CaseName.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The line the probe prints for a box closed with OK: the owner is the
// library's top-most window of the class "DLI:3", centred on the screen.
std::string ClosedBox(const std::string& caption) {
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - 50;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - 50;
    return "result=1 caption=" + caption + " class=DLI:3 rect=" + std::to_string(x) + "," +
           std::to_string(y) + ",100,100 topmost=1\r\n";
}

struct CaptionCase {
    const char* what;
    const char* commandLine; // argument 0, box count, caption ("-": none)
    const char* caption;     // what the box shows
};

// clang-format off
const CaptionCase kCaptions[] = {
    {"no dot gets EXE appended", "capprobe 1 -", "capprobe.EXE"},
    {"with its extension", "capprobe.exe 1 -", "capprobe.exe"},
    {"dot in the folder name is enough", "sub.dir\\capprobe 1 -", "sub.dir\\capprobe"},
    {"quotes are not part", "\"C:\\with blank\\capprobe\" 1 -", "C:\\with blank\\capprobe.EXE"},
    {"explicit caption used as given", "capprobe 1 Explicit", "Explicit"},
};
// clang-format on

// One child (and one box) a row, each a test of its own.
class DIMessageBoxCaptionTest : public testing::TestWithParam<CaptionCase> {};

TEST_P(DIMessageBoxCaptionTest, CaptionFromArgumentZero) {
    const CaptionCase& c = GetParam();
    const ditest::ChildResult child =
        ditest::RunChild(ditest::ProgramBesideMe("di_message_box_probe.exe"), c.commandLine);
    EXPECT_EQ(0u, child.exitCode) << c.commandLine;
    EXPECT_EQ(ClosedBox(c.caption), child.output) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(Table, DIMessageBoxCaptionTest, testing::ValuesIn(kCaptions),
                         ditest::CaseName());

TEST(DIMessageBoxTest, SecondCallReusesTheRegisteredClass) {
    // Registering the class again would fail and throw.
    const ditest::ChildResult child =
        ditest::RunChild(ditest::ProgramBesideMe("di_message_box_probe.exe"), "probe 2 Twice");
    EXPECT_EQ(ClosedBox("Twice") + ClosedBox("Twice"), child.output);
}

// Without a display the result is 0: see the test di_message_box_without_display
// in fixtures/, which runs the probe with DISPLAY unset (Wine takes a child's
// display from its parent's Unix environment, not from CreateProcessA's).

} // namespace
