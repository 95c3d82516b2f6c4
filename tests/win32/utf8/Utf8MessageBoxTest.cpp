// DIMessageBox with a caption that is not ASCII: the box shows it as the
// characters meant, so the "W" call finds the box by it.
#include "support/Utf8Text.h"

#include "di/DIMessageBox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(Utf8MessageBoxTest, NonAsciiCaptionIsFoundByTheWideName) {
    if (!GetEnvironmentVariableA("DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    const std::string caption = std::string("Prüfung ") + ditest::kCjk + " " + ditest::kGreek;
    const std::wstring wide = ditest::Wide(caption);
    std::atomic<bool> found{false};
    // Looks for the box by its caption for at most 30 s and closes it with
    // OK; a box not found so closes with any caption, so the test ends.
    std::thread closer([&] {
        for (int i = 0; i < 600; ++i) {
            if (const HWND box = FindWindowW(L"#32770", wide.c_str())) {
                found = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
        for (int i = 0; i < 100; ++i) {
            if (const HWND box = FindWindowW(L"#32770", nullptr)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(50);
        }
    });
    const int result = DIMessageBox("Grüß 日本", MB_OK, 0, caption.c_str());
    closer.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(IDOK, result);
}

} // namespace
