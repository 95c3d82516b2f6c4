// Conversions between the process's ANSI code page and UTF-16, for the few
// calls that the library makes in their wide form because the ANSI form
// would cut a text (a fixed MAX_PATH buffer of bytes, an ANSI copy that the
// system sizes in UTF-16 units). Under a multi-byte code page, UTF-8 among
// them, a character may take several bytes: results grow to fit, whole.
#pragma once

#include "di/RWCString.h"

#include <cstddef>
#include <string>

namespace di::detail {

/// The UTF-16 text of units code units (up to its first NUL) in the ANSI
/// code page. False, with result unchanged, when the code page cannot hold
/// it exactly: an unpaired surrogate, or a character that would become '?'
/// or a best-fit look-alike (so that two names never become one).
bool AnsiFromWide(const wchar_t* text, std::size_t units, RWCString& result);

/// The ANSI text (NUL-terminated) in UTF-16. False, with result unchanged,
/// when it holds bytes that are no text of the code page.
bool WideFromAnsi(const char* text, std::wstring& result);

/// How near its buffer's end an ANSI result may stop and yet be whole. A
/// call that converts into a buffer too small for the text may stop before
/// a character that does not fit and report success; it then ends as far
/// from the end as the code page's longest character: 2 bytes at least (the
/// double-byte code pages), 4 under UTF-8. A result that ends nearer than
/// this must be read again into a larger buffer.
std::size_t AnsiCutMargin();

} // namespace di::detail
