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
    /// So does any argument holding a NUL, which no command line can carry.
    RWCString QuotedCommandLine() const;

private:
    void Parse(const RWCString& text);
    void Validate(unsigned index) const;
    void AppendBackslashes(RWCString& text, unsigned count) const;

    RWTValOrderedVector<RWCString> arguments_;
};
