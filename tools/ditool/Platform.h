// What ditool's portable files ask of the system they run on, implemented
// once for Windows (win32/Platform.cpp) and once for POSIX systems
// (posix/Platform.cpp).
#pragma once

#include "di/DIWin32Types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ditool {

/// Runs the tool on the arguments that arguments() gives (a UsageError it
/// throws is reported as every other) and returns the exit code: main's
/// work once the system's own main has seen --json (WantJson).
int ToolMain(const std::function<std::vector<std::string>()>& arguments);
/// Makes the command print JSON: --json was given.
void WantJson();
/// True when the tool's texts are UTF-8 (its output, names and arguments):
/// only then are U+0085, U+2028 and U+2029 line breaks of a text.
bool TextsAreUtf8();
/// The number of UTF-16 units text takes as the registry stores it; its
/// length in bytes (never fewer) when it is no text of the tool's encoding.
std::size_t Utf16Length(const std::string& text);
/// The character after the one at text (a NUL ends text), never inside one.
const char* NextCharacter(const char* text);
/// A FILETIME as "YYYY-MM-DD hh:mm:ss UTC", "(unknown)" for 0 or a time the
/// calendar cannot show.
std::string TimeText(const FILETIME& time);

} // namespace ditool
