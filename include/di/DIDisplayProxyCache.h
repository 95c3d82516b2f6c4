// The display hook: one process-wide callback that a host registers and that
// anyone may then invoke through the library. Register it before other
// threads call __DisplayProxyCache.
#pragma once

#include "di/DIExport.h"

/// With enable exactly 1, stores hook and enables it; any other value
/// disables the hook (the stored one stays, uncalled). Always returns 1.
DI_API int __RegisterDisplayProxyCache(int enable, void (*hook)(int));
/// When the hook is enabled (and not null) calls it with value and returns
/// 1; otherwise calls nothing and returns 0.
DI_API int __DisplayProxyCache(int value);
