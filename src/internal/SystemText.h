// Wide texts the library asks the system for (a full path, this program's
// file, the system and Windows directories), each read through GrowToFit so
// that no length cuts them.
#pragma once

#include <windows.h>

#include <string>

namespace di::detail {

/// The absolute form of path (GetFullPathNameW); false when the system cannot.
bool FullPathWide(const std::wstring& path, std::wstring& result);
/// This program's file (GetModuleFileNameW of the process's module).
bool ProgramFileWide(std::wstring& result);
/// The system directory (GetSystemDirectoryW).
bool SystemDirectoryWide(std::wstring& result);
/// The Windows directory (GetWindowsDirectoryW).
bool WindowsDirectoryWide(std::wstring& result);

} // namespace di::detail
