// The command-line syntax of DICommandLine, read and written by characters
// of a code page (CodePageRule), so that the second byte of a double-byte
// character is never taken for a backslash: parsing, the quoted line for a
// child process, and the test for a batch file, which cmd.exe runs.
#pragma once

#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"
#include "internal/CodePageRule.h"

namespace di::detail {

/// The most characters (UTF-16 units) of a command that cmd.exe reads; of
/// a longer line it runs nothing and still exits 0.
constexpr unsigned kCmdLineLimit = 8191;

/// Appends the arguments of text (NULs inside it are ordinary bytes) to
/// arguments, by DICommandLine's parsing rules. Throws only std::bad_alloc.
void ParseCommandLine(const RWCString& text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments);
/// The same for the NUL-terminated text.
void ParseCommandLine(const char* text, const CodePageRule& rule,
                      RWTValOrderedVector<RWCString>& arguments);

/// The line that a child reads back as exactly arguments (see
/// DICommandLine::QuotedCommandLine); throws DICommandLineE
/// (invalid_command_line) for what no such line can carry.
RWCString QuoteCommandLine(const RWTValOrderedVector<RWCString>& arguments,
                           const CodePageRule& rule);

/// 1 when Windows runs program through cmd.exe: the file that the system
/// opens for it (separators / and \, the segments . and .., trailing dots
/// and blanks of each segment and a final ::$DATA resolved as the system
/// resolves them) ends in .bat or .cmd, in any case.
bool NamesBatchFile(const RWCString& program, const CodePageRule& rule);

} // namespace di::detail
