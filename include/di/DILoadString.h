// DILoadString loads a string resource of any length from a module.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

#include "di/DIWin32Types.h"

/// The text of string resource id in the module instance, whole however
/// long it is. When the module has no such string (or it is empty) throws
/// DIE with reason 0 and the explanation "DILoadString: Unable to load the
/// string resource, <id>, using the HINSTANCE, <instance in hexadecimal>".
/// On POSIX systems: the strings are the STRINGS that di_add_version_info
/// (CMake) embeds in a module: instance is null for the running program, or
/// the handle that dlopen gave for a shared object (any other value names
/// no module); the text is UTF-8, as written.
DI_API RWCString DILoadString(unsigned int id, HINSTANCE instance);
