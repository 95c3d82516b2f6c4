// The process's ANSI code page as the system reports it: UTF-8 (by the
// program's manifest), a double-byte code page, or one byte a character.
#include "internal/CodePageRule.h"

#include <windows.h>

namespace di::detail {

namespace {

bool IsActiveLeadByte(unsigned char b) {
    return IsDBCSLeadByteEx(CP_ACP, b) != 0;
}

// Whether the system converts the pair to one character of the code page.
bool IsActiveCharacter(unsigned char lead, unsigned char trail) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) == 1;
}

} // namespace

// The ANSI code page is fixed for the life of a process (by the system, or
// by the program's manifest), so its rule is worked out once.
const CodePageRule& ActiveCodePageRule() {
    static const CodePageRule rule = [] {
        if (GetACP() == CP_UTF8)
            return CodePageRule::Utf8();
        CPINFO info{};
        if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2)
            return CodePageRule::DoubleByte(&IsActiveLeadByte, &IsActiveCharacter);
        return CodePageRule::SingleByte();
    }();
    return rule;
}

} // namespace di::detail
