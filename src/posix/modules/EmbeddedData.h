// The data that di_add_version_info (cmake/DIVersionInfo.cmake) embeds in a
// program or shared object on POSIX systems: a byte array and its size,
// under C names the module exports. The library declares them weak, so a
// program linked with libdi sees its own (the linker exports a program's
// symbols that a shared library it links refers to), and looks them up in
// other modules with dlsym. Only data that the module itself holds counts:
// a symbol found in another module (a library the program loaded) does not.
#pragma once

#include "di/DIWin32Types.h"

#include <cstddef>

namespace di::detail::posix {

/// One embedded array: its bytes and size, or null and 0 when the module
/// holds none.
struct EmbeddedBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

/// The version block of the running program.
EmbeddedBytes ProgramVersionBlock();

/// The string table of module: null for the running program, else a handle
/// that dlopen gave (any other value holds none).
EmbeddedBytes ModuleStringTable(HINSTANCE module);

} // namespace di::detail::posix
