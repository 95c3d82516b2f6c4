// DI_API marks what the di library exports. Building di.dll defines
// DI_BUILDING_DLL; callers see dllimport. A program linked with the static
// libdi.a is compiled with DI_STATIC (the library's CMake and pkg-config
// packages say so), where the macro is empty, as in the native (Linux)
// build of the portable core.
#pragma once

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "di's headers need C++17 or later (for example -std=c++17)"
#endif

#if defined(_WIN32)
#if defined(DI_STATIC)
#define DI_API
#elif defined(DI_BUILDING_DLL)
#define DI_API __declspec(dllexport)
#else
#define DI_API __declspec(dllimport)
#endif
#else
#define DI_API __attribute__((visibility("default")))
#endif
