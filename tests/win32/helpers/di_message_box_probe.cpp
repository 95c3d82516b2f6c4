// Test helper: shows DIMessageBox a number of times and reports each box.
//   <argument 0> <count> <caption, or - for none>
// Each box this thread shows is noted (caption, owner window) as soon as it
// has set itself up and then closed with OK (support/OwnBoxCloser.h).
// One line per call: "result=<r> caption=<c> class=<owner class>
// rect=<x>,<y>,<w>,<h> topmost=<0|1>" (only "result=<r>" when no box showed),
// or "error <reason>" when DIMessageBox threw.
#include "di/DIE.h"
#include "di/DIMessageBox.h"
#include "support/OwnBoxCloser.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the box and its owner showed, as the report line's tail.
void Note(HWND box, void* context) {
    char caption[512] = {};
    GetWindowTextA(box, caption, sizeof caption);
    const HWND owner = GetWindow(box, GW_OWNER);
    char ownerClass[128] = {};
    GetClassNameA(owner, ownerClass, sizeof ownerClass);
    RECT r = {};
    GetWindowRect(owner, &r);
    const bool topmost = (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    char line[1024];
    std::snprintf(line, sizeof line, " caption=%s class=%s rect=%ld,%ld,%ld,%ld topmost=%d",
                  caption, ownerClass, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  topmost ? 1 : 0);
    *static_cast<std::string*>(context) = line;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    const char* caption = argc > 2 && std::strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
    std::string report;
    const ditest::OwnBoxCloser closer(Note, &report);
    if (!closer.Hooked()) {
        std::printf("error hook %lu\n", GetLastError());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        report.clear();
        try {
            const int result = DIMessageBox("di message box probe", MB_OK, 0, caption);
            std::printf("result=%d%s\n", result, result != 0 ? report.c_str() : "");
        } catch (const DIE& e) {
            std::printf("error %d\n", e.Reason());
        }
    }
    return 0;
}
