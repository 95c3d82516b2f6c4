// Test support for tests that show message boxes: while an OwnBoxCloser
// lives, every box ("#32770") that its thread shows is handed to a look
// function once the box has set itself up (its WM_INITDIALOG handled), and
// then closed with OK, which the box's own modal loop takes from the queue.
// The box is known from a hook on the thread itself: no search of the
// desktop by caption, which finds another process's box whose caption
// differs only in case, and no wait for the box to become active, which
// another process on the same desktop may prevent. Header only: the helper
// programs use it too.
#pragma once

#include <windows.h>

#include <cstring>

namespace ditest {

class OwnBoxCloser {
public:
    /// Called on the box's thread with the box, before OK is posted to it.
    using Look = void (*)(HWND box, void* context);

    /// Hooks the calling thread's window procedures (see Hooked); look may be null.
    OwnBoxCloser(Look look, void* context) : look_(look), context_(context) {
        previous_ = current_;
        current_ = this;
        hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, OnReturn, nullptr, GetCurrentThreadId());
    }
    ~OwnBoxCloser() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        current_ = previous_;
    }
    OwnBoxCloser(const OwnBoxCloser&) = delete;
    OwnBoxCloser& operator=(const OwnBoxCloser&) = delete;

    /// False when the hook could not be set: then no box is closed.
    bool Hooked() const { return hook_ != nullptr; }
    /// How many boxes were handed to look and closed so far.
    int Boxes() const { return boxes_; }

private:
    static LRESULT CALLBACK OnReturn(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        OwnBoxCloser* const self = current_;
        if (code == HC_ACTION && self && message->message == WM_INITDIALOG) {
            char name[16] = {};
            GetClassNameA(message->hwnd, name, sizeof name);
            if (std::strcmp(name, "#32770") == 0) {
                if (self->look_)
                    self->look_(message->hwnd, self->context_);
                ++self->boxes_;
                PostMessageA(message->hwnd, WM_COMMAND, IDOK, 0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline thread_local OwnBoxCloser* current_ = nullptr;
    OwnBoxCloser* previous_ = nullptr;
    Look look_;
    void* context_;
    HHOOK hook_ = nullptr;
    int boxes_ = 0;
};

} // namespace ditest
