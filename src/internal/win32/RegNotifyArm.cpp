#include "internal/RegNotifyArm.h"

#include "internal/Win32Handles.h"

#include <memory>

namespace di::detail {

namespace {

// REG_NOTIFY_THREAD_AGNOSTIC: the registration is not ended by the end of
// the thread that made it.
constexpr DWORD kThreadAgnostic = 0x10000000;
constexpr long kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
constexpr long kWaitTimeout = 258;     // WAIT_TIMEOUT
// The longest an arming on the pool thread may take before it is given up.
constexpr DWORD kPoolArmGuard = 30000;

/// One arming handed to the pool thread; shared with it, so that a caller
/// that gives up waiting leaves it nothing freed.
struct PoolArming {
    HKEY key = nullptr;
    BOOL tree = FALSE;
    DWORD filter = 0;
    HANDLE event = nullptr;
    LONG status = 0;
    OwnedHandle done;
};

DWORD WINAPI ArmOnPoolThread(void* context) {
    const std::unique_ptr<std::shared_ptr<PoolArming>> held(
        static_cast<std::shared_ptr<PoolArming>*>(context));
    PoolArming& arming = **held;
    arming.status =
        RegNotifyChangeKeyValue(arming.key, arming.tree, arming.filter, arming.event, TRUE);
    SetEvent(arming.done.Get());
    return 0;
}

} // namespace

long ArmOnPersistentThread(HKEY key, bool tree, DWORD filter, HANDLE event) {
    auto arming = std::make_shared<PoolArming>();
    arming->key = key;
    arming->tree = tree ? TRUE : FALSE;
    arming->filter = filter;
    arming->event = event;
    arming->done.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!arming->done)
        return static_cast<long>(GetLastError());
    auto context = std::make_unique<std::shared_ptr<PoolArming>>(arming);
    if (!QueueUserWorkItem(ArmOnPoolThread, context.get(), WT_EXECUTEINPERSISTENTTHREAD))
        return static_cast<long>(GetLastError());
    (void)context.release(); // the pool thread's now
    if (WaitForSingleObject(arming->done.Get(), kPoolArmGuard) != WAIT_OBJECT_0)
        return kWaitTimeout;
    return arming->status;
}

long ArmRegNotify(HKEY key, bool tree, DWORD filter, HANDLE event, std::atomic<int>& support) {
    const int known = support.load(std::memory_order_relaxed);
    if (known != kAgnosticAbsent) {
        const long status = RegNotifyChangeKeyValue(key, tree ? TRUE : FALSE,
                                                    filter | kThreadAgnostic, event, TRUE);
        if (status == ERROR_SUCCESS)
            support.store(kAgnosticPresent, std::memory_order_relaxed);
        if (status != kInvalidParameter || known == kAgnosticPresent)
            return status;
        support.store(kAgnosticAbsent, std::memory_order_relaxed);
    }
    return ArmOnPersistentThread(key, tree, filter, event);
}

} // namespace di::detail
