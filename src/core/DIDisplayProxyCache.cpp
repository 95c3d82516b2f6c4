#include "di/DIDisplayProxyCache.h"

#include <atomic>

namespace {

// Atomic so that a registration seen as enabled also shows its function.
std::atomic<void (*)(int)> s_pfnHook{nullptr};
std::atomic<int> s_iEnabled{0};

} // namespace

int __RegisterDisplayProxyCache(int enable, void (*hook)(int)) {
    if (enable == 1) {
        s_pfnHook.store(hook, std::memory_order_relaxed);
        s_iEnabled.store(1, std::memory_order_release);
    } else {
        s_iEnabled.store(0, std::memory_order_release);
    }
    return 1;
}

int __DisplayProxyCache(int value) {
    if (!s_iEnabled.load(std::memory_order_acquire))
        return 0;
    void (*hook)(int) = s_pfnHook.load(std::memory_order_relaxed);
    if (!hook)
        return 0; // enabled with no function: nothing to call
    hook(value);
    return 1;
}
