// DIMessageBox with a caption that is not ASCII: the box shows it as the
// characters meant, so its wide caption is exactly that text in UTF-16.
#include "support/OwnBoxCloser.h"
#include "support/Utf8Text.h"

#include "di/DIMessageBox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The box's caption as the "W" call reads it.
void ReadCaption(HWND box, void* context) {
    wchar_t caption[256] = {};
    const int n = GetWindowTextW(box, caption, 256);
    *static_cast<std::wstring*>(context) = std::wstring(caption, n > 0 ? n : 0);
}

TEST(Utf8MessageBoxTest, NonAsciiCaptionIsFoundByTheWideName) {
    if (!GetEnvironmentVariableA("DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    const std::string caption = std::string("Prüfung ") + ditest::kCjk + " " + ditest::kGreek;
    std::wstring shown;
    const ditest::OwnBoxCloser closer(ReadCaption, &shown);
    ASSERT_TRUE(closer.Hooked()) << GetLastError();
    const int result = DIMessageBox("Grüß 日本", MB_OK, 0, caption.c_str());
    EXPECT_EQ(1, closer.Boxes());
    EXPECT_EQ(ditest::Wide(caption), shown);
    EXPECT_EQ(IDOK, result);
}

} // namespace
