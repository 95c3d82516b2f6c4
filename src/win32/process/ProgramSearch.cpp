#include "win32/process/ProgramSearch.h"

#include "internal/SystemText.h"

#include <windows.h>

#include <vector>

namespace di::detail {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool HasDirectoryPart(const std::wstring& name) {
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

// An absolute directory: a drive and a separator, or a \\share.
bool IsAbsolute(const std::wstring& directory) {
    if (directory.size() >= 3 && directory[1] == L':' && IsSeparator(directory[2]))
        return true;
    return directory.size() >= 2 && IsSeparator(directory[0]) && IsSeparator(directory[1]);
}

std::wstring WithExtension(const std::wstring& name) {
    std::wstring::size_type segment = name.find_last_of(L"\\/:");
    segment = segment == std::wstring::npos ? 0 : segment + 1;
    return name.find(L'.', segment) == std::wstring::npos ? name + L".exe" : name;
}

// 0 when candidate is a file (not a directory), else the system's code.
unsigned long FileState(const std::wstring& candidate) {
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : 0;
}

std::wstring Join(const std::wstring& directory, const std::wstring& name) {
    if (!directory.empty() && IsSeparator(directory.back()))
        return directory + name;
    return directory + L"\\" + name;
}

} // namespace

bool FindProgram(const std::wstring& program, const std::wstring& path, std::wstring& result,
                 unsigned long& error) {
    const std::wstring name = WithExtension(program);
    if (HasDirectoryPart(program)) {
        error = FileState(name);
        if (error != 0)
            return false;
        if (!FullPathWide(name, result)) {
            error = GetLastError();
            return false;
        }
        return true;
    }
    std::vector<std::wstring> directories;
    std::wstring directory;
    if (ProgramFileWide(directory)) {
        const std::wstring::size_type end = directory.find_last_of(L"\\/");
        if (end != std::wstring::npos)
            directories.push_back(directory.substr(0, end));
    }
    if (SystemDirectoryWide(directory))
        directories.push_back(directory);
    if (WindowsDirectoryWide(directory))
        directories.push_back(directory);
    for (std::wstring::size_type from = 0; from <= path.size();) {
        std::wstring::size_type end = path.find(L';', from);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring entry = path.substr(from, end - from);
        // A directory of PATH may be written in quotes.
        if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
            entry = entry.substr(1, entry.size() - 2);
        if (IsAbsolute(entry))
            directories.push_back(entry);
        from = end + 1;
    }
    for (const std::wstring& candidate : directories) {
        const std::wstring file = Join(candidate, name);
        if (FileState(file) == 0) {
            result = file;
            return true;
        }
    }
    error = ERROR_FILE_NOT_FOUND;
    return false;
}

} // namespace di::detail
