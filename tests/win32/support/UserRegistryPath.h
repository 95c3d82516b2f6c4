// Test support: the native path of the current user's hive
// (\Registry\User\<SID>), which a registry link's SymbolicLinkValue names.
#pragma once

#include <windows.h>

#include <sddl.h>

#include <string>

namespace ditest {

/// \Registry\User\<the current user's SID>, or "" when it cannot be read.
inline std::wstring CurrentUserNtPath() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    alignas(TOKEN_USER) char buffer[256];
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        return std::wstring();
    const std::wstring path = L"\\Registry\\User\\" + std::wstring(sid);
    LocalFree(sid);
    return path;
}

} // namespace ditest
