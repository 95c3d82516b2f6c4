/*
 * Probes the lock by trying Lock(0) and undoing a success at once.
 */
#include "di/DISync.h"

int DISync::IsLocked() {
    if (!Lock(0))
        return 1;
    Unlock();
    return 0;
}
