// DI_API marks what the di library exports. Building di.dll defines
// DI_BUILDING_DLL; callers see dllimport. The native (Linux) build of the
// portable core is a plain static library, where the macro is empty.
#pragma once

#if defined(_WIN32)
#if defined(DI_BUILDING_DLL)
#define DI_API __declspec(dllexport)
#else
#define DI_API __declspec(dllimport)
#endif
#else
#define DI_API __attribute__((visibility("default")))
#endif
