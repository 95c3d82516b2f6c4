#include "di/DIMessageBox.h"

#include "di/DIProcess.h"
#include "di/RWCString.h"

#include "internal/posix/DescriptorIo.h"

#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// The MB_ and ID values of the Win32 message box, as numbers.
constexpr unsigned kTypeMask = 0x0000000F;    // MB_TYPEMASK
constexpr unsigned kDefaultMask = 0x00000F00; // MB_DEFMASK
constexpr unsigned kDefaultShift = 8;         // MB_DEFBUTTON2 is 0x100

struct Button {
    int id;
    const char* label;
};

struct ButtonSet {
    unsigned count;
    Button buttons[3];
};

// The buttons of MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL,
// MB_YESNO, MB_RETRYCANCEL and MB_CANCELTRYCONTINUE, in the order a box
// shows them.
const ButtonSet kButtonSets[] = {
    {1, {{1, "OK"}}},
    {2, {{1, "OK"}, {2, "Cancel"}}},
    {3, {{3, "Abort"}, {4, "Retry"}, {5, "Ignore"}}},
    {3, {{6, "Yes"}, {7, "No"}, {2, "Cancel"}}},
    {2, {{6, "Yes"}, {7, "No"}}},
    {2, {{4, "Retry"}, {2, "Cancel"}}},
    {3, {{2, "Cancel"}, {10, "Try Again"}, {11, "Continue"}}},
};

// The program's name: argument 0 as the program was started.
RWCString ProgramCaption() {
    const DICommandLine line = DIProcess::CommandLine();
    return line[0];
}

// Writes all of text to fd; false when the descriptor takes no more.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = di::detail::WriteSome(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int DIMessageBox(const char* text, unsigned int type, unsigned int, const char* caption) {
    const RWCString title = caption ? RWCString(caption) : ProgramCaption();
    if ((type & kTypeMask) >= sizeof kButtonSets / sizeof kButtonSets[0])
        return 0;
    const ButtonSet& set = kButtonSets[type & kTypeMask];
    unsigned chosen = (type & kDefaultMask) >> kDefaultShift;
    if (chosen >= set.count)
        chosen = 0;
    const Button& answer = set.buttons[chosen];

    // No window system here: the box is written to the standard error
    // stream, in one piece, and answered with its default button.
    std::string box(title.data(), title.length());
    box += ": ";
    if (text)
        box += text;
    box += '\n';
    if (set.count > 1) {
        box.append(title.data(), title.length());
        box += ": [";
        box += answer.label;
        box += "] (the default button)\n";
    }
    return WriteAll(STDERR_FILENO, box) ? answer.id : 0;
}
