// DIMessageBox for real, on the virtual display: each case starts the probe
// helper, whose second thread finds every box by its caption, reports the
// box and its owner window and closes it with OK (see helpers/).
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
    const char* commandLine; // argument 0, box count, caption ("-": none)
    const char* caption;     // what the box shows
};

const CaptionCase kCaptions[] = {
    {"capprobe 1 -", "capprobe.EXE"},               // no dot: ".EXE" appended
    {"capprobe.exe 1 -", "capprobe.exe"},           // has its extension
    {"sub.dir\\capprobe 1 -", "sub.dir\\capprobe"}, // a dot in the folder name is enough
    {"\"C:\\with blank\\capprobe\" 1 -", "C:\\with blank\\capprobe.EXE"}, // quotes are not part
    {"capprobe 1 Explicit", "Explicit"}, // an explicit caption is used as given
};

TEST(DIMessageBoxTest, CaptionFromArgumentZero) {
    const std::string probe = ditest::ProgramBesideMe("di_message_box_probe.exe");
    for (const CaptionCase& c : kCaptions) {
        const ditest::ChildResult child = ditest::RunChild(probe, c.commandLine);
        EXPECT_EQ(0u, child.exitCode) << c.commandLine;
        EXPECT_EQ(ClosedBox(c.caption), child.output) << c.commandLine;
    }
}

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
