// DICommandLine is a Windows command line as a vector of arguments, argument
// 0 (the program) first. It parses a command-line text with Windows quoting,
// lets callers read, change, append and insert arguments, and writes them
// back as one text.
//
// Two ways back to text:
// - operator RWCString() is the classic rebuild: arguments that contain a
//   space or tab are put in double quotes, nothing is escaped. A quote or a
//   trailing backslash inside an argument changes what a child would read.
// - QuotedCommandLine() escapes every argument so that CommandLineToArgvW and
//   the C runtime read back exactly this vector. Use it for any argument that
//   comes from outside (user input, file names, network data).
//
// Both read and write the text by characters of the process's ANSI code
// page: in a double-byte code page (932, 936, 949, 950) the second byte of a
// character may be 0x5C, and it is never taken for a backslash.
//
// A batch file is run by cmd.exe, which reads the line as commands first.
// Argument 0 names one when the file that Windows resolves it to ends in .bat
// or .cmd, in any case: / and \ both separate, the segments . and .. are
// resolved, trailing dots and blanks of each segment and a final ::$DATA
// (the default stream) are dropped, so C:\t\run.bat\. and
// C:\t\run.bat\sub\.. name run.bat. QuotedCommandLine() follows cmd.exe's
// rules for it:
// - every argument is written between double quotes and nothing is
//   escaped; inside quotes cmd.exe takes & | < > ( ) ^ @ and its separators
//   (blanks , ; =) as text, and the batch file reads argument n back exactly
//   as %~n (%n holds it with its quotes);
// - argument 0 is quoted too unless it holds only letters, digits and
//   \ : . _ - (as "C:\tools\build.bat" does). cmd.exe /c drops the first and
//   the last quote of a line that begins with one; Windows adds a pair of
//   its own around the line when CreateProcess is given no application
//   name, but not when the batch file is named there. So a line whose
//   program name is quoted must go to CreateProcess without an application
//   name (or to cmd.exe as /c "line"); a plain program name is safe either
//   way;
// - an argument that quotes cannot protect throws DICommandLineE
//   (invalid_command_line): one holding '%' (expanded even inside quotes),
//   '!' (expanded too when delayed expansion is on, which the registry can
//   set for every cmd.exe), '"' (cmd.exe has no escape for it inside
//   quotes), a line break or another control character (tab excepted);
// - a line longer than cmd.exe reads throws too: cmd.exe takes at most 8191
//   characters of its command /c "line" (counted in UTF-16 units) and of a
//   longer one runs nothing, yet exits 0.
// An application name given to CreateProcess must name the same file as
// argument 0: the quoting is chosen by argument 0 alone.
// The quoting is for cmd.exe's own reading; a batch file that passes %1 on
// to a program hands that program cmd.exe's text, not CommandLineToArgvW's.
// A line for cmd.exe itself (argument 0 "cmd.exe", "/c", ...) is quoted the
// usual way, for CommandLineToArgvW: cmd.exe reads its commands as they are.
//
// Example: examples/args/main.cpp
#pragma once

#include "di/DICommandLineE.h"
#include "di/DIExport.h"
#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"

class DI_API DICommandLine {
public:
    /// Parses commandLine, or the running process's command line when it
    /// is null. Parsing never fails.
    DICommandLine(const char* commandLine = 0);
    DICommandLine(const DICommandLine& other);
    DICommandLine& operator=(const DICommandLine& other);
    ~DICommandLine();

    /// The number of arguments.
    unsigned Arguments() const;
    /// The argument at index; throws DICommandLineE (index_out_of_bounds)
    /// unless index < Arguments().
    RWCString& operator[](unsigned index);
    const RWCString& operator[](unsigned index) const;

    /// Adds argument after the last one.
    void AppendArgument(const RWCString& argument);
    /// Inserts argument before the one at index; throws DICommandLineE
    /// (index_out_of_bounds) unless index < Arguments(), changing nothing.
    void InsertArgument(unsigned index, const RWCString& argument);

    /// The classic rebuild: arguments joined by one space, those holding a
    /// space or tab in double quotes, nothing escaped.
    operator RWCString() const;

    /// A command line that CommandLineToArgvW and the C runtime split into
    /// exactly these arguments. Argument 0 is a program name, which Windows
    /// reads without escapes: it is quoted when empty or holding blanks, and
    /// one holding a double quote throws DICommandLineE (invalid_command_line).
    /// So does any argument holding a NUL, which no command line can carry,
    /// or, in a double-byte code page, bytes that are no character of it.
    /// When argument 0 names a batch file, the line is quoted for cmd.exe
    /// instead, and what cmd.exe cannot take literally throws (see above).
    RWCString QuotedCommandLine() const;

private:
    void Parse(const RWCString& text);
    void Validate(unsigned index) const;
    void AppendBackslashes(RWCString& text, unsigned count) const;

    RWTValOrderedVector<RWCString> arguments_;
};
