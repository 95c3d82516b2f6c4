// The quoting of one command-line argument, shared by every writer of
// command lines: CommandLineToArgvW and the C runtime read the argument back
// exactly, and the library's own parser reads back its boundaries (it keeps
// the backslashes that escape a quote or end the argument).
#pragma once

#include "di/RWCString.h"
#include "internal/CodePageRule.h"

namespace di::detail {

/// 1 when the argument is empty or holds a blank, a line feed, a vertical
/// tab or a double quote: characters that split or unquote it unless quoted.
bool ArgumentNeedsQuoting(const RWCString& argument);

/// Appends argument to line: as it is when nothing in it needs quoting,
/// else between double quotes, with each quote escaped by a backslash and
/// the backslashes before a quote (or the closing quote) doubled. An empty
/// argument is written as two quotes. The argument is read by characters
/// of rule's code page: the second byte of a double-byte character is never
/// a backslash.
void AppendQuotedArgument(RWCString& line, const RWCString& argument, const CodePageRule& rule);

} // namespace di::detail
