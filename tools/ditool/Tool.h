// ditool's shared parts: how a subcommand is described and run, its option
// parser, the parsers of numbers and hexadecimal bytes, the JSON document a
// subcommand fills for --json, and the three ways a subcommand gives up (bad
// input, something named that does not exist, and a failure of the system).
#pragma once

#include "di/DICommandLine.h"
#include "di/DIE.h"
#include "di/RWCString.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace ditool {

/// The exit codes.
enum ExitCode {
    kDone = 0,     ///< the command did what it was asked
    kFailed = 1,   ///< the operation failed: a system error, data refused
    kUsage = 2,    ///< unknown command or option, missing or malformed argument
    kNotFound = 3, ///< what the command names does not exist (key, value, file)
};

/// Thrown for bad input: main prints "ditool <command>: <text>" on stderr
/// and ends with exit code 2.
struct UsageError {
    std::string text;
};

/// Thrown when what the command names (a key, a value, a file) does not
/// exist: main prints the text and ends with exit code 3.
struct NotFoundError {
    std::string text;
};

/// Thrown for a failure of the system the library reports without an
/// exception (an error state), or for data refused: main prints the text and
/// ends with exit code 1.
struct SystemError {
    std::string text;
};

[[noreturn]] void Usage(const std::string& text);
[[noreturn]] void Missing(const std::string& text);
[[noreturn]] void SystemFailure(const std::string& text);

/// True when --json was given: the command fills Json() besides its text,
/// and main prints the document instead of the text.
bool JsonWanted();
/// The document the command fills for --json; an object until it is set.
nlohmann::json& Json();
/// Tells main that the command printed its output as it went (a watch's
/// lines, each flushed): main then prints neither the text nor Json() after it.
void OutputStreamed();
/// True once OutputStreamed was called.
bool OutputWasStreamed();

/// A failure found after output that stays shown (what was reached before
/// it): prints "ditool <command>: <text>" on stderr and returns the exit
/// code of a failure of the system, 1, for the subcommand to return.
int FailureAfterOutput(const char* command, const std::string& text);

/// text (an exception's or an error state's explanation), or fallback when
/// it is null or empty.
std::string TextOr(const char* text, const char* fallback);

/// One option a subcommand accepts: "--name", with a value or without.
struct OptionDef {
    const char* name;
    bool takesValue;
};

/// A subcommand's arguments split into options and operands. "--name value"
/// and "--name=value" both give a value; "--" makes everything after it an
/// operand. An unknown option, a missing value or an option given twice is
/// bad input.
class Arguments {
public:
    Arguments(const std::vector<std::string>& args, const std::vector<OptionDef>& definitions);

    /// 1 when the option was given.
    bool Has(const char* name) const;
    /// The option's value; fallback when it was not given.
    std::string Value(const char* name, const std::string& fallback = std::string()) const;
    /// The operands in order.
    const std::vector<std::string>& Operands() const { return operands_; }
    /// Bad input unless there are between least and most operands; what
    /// names them for the message ("a URL").
    void ExpectOperands(unsigned least, unsigned most, const char* what) const;

private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> operands_;
};

/// A whole unsigned 32-bit number, decimal or 0x hexadecimal; what names it
/// in the message when text is not one.
unsigned long ParseNumber(const std::string& text, const char* what);
/// A whole unsigned 64-bit number, decimal or 0x hexadecimal.
unsigned long long ParseNumber64(const std::string& text, const char* what);
/// Bytes written as pairs of hexadecimal digits, blanks between them allowed.
std::string ParseHex(const std::string& text);
/// The bytes as pairs of lower-case hexadecimal digits separated by blanks.
std::string FormatHex(const std::string& bytes);
/// value as 0x followed by eight hexadecimal digits.
std::string Hex8(unsigned long value);
/// text on one line: line breaks (CR, LF, and in UTF-8 U+0085, U+2028 and
/// U+2029) become blanks, trailing blanks go.
std::string OneLine(const std::string& text);
/// text as the text form shows a name or datum of outside origin: as it is
/// when that cannot be mistaken, else in double quotes with \\, \", \n, \r,
/// \t, \xHH for the other control characters and, when the code page is
/// UTF-8, \u0085, \u2028 and \u2029 for the Unicode line breaks. Quoted are
/// texts that are empty, begin or end with a blank, begin with a quote, or
/// contain " = ", a control character, a Unicode line break or any of
/// extra; with always, every text. Shown on one line, always.
std::string Shown(const std::string& text, const char* extra = "", bool always = false);
/// An item in brackets: "[item]", the item as Shown shows it (quoted also
/// when it holds a bracket), "[]" for an empty one.
std::string Bracketed(const std::string& item);
/// A whole line of ditool's own making (a rebuilt command line): as it is
/// unless it holds a control character or a Unicode line break, else quoted
/// and escaped as Shown does, so that it stays one line.
std::string ShownLine(const std::string& line);

/// Writes "label:" and, unless value is empty, value in a column starting at
/// width characters.
void Line(std::ostream& out, unsigned width, const char* label, const std::string& value);

/// What a subcommand is and how it runs. run writes to out, which main
/// shows only when run returns; it returns the exit code.
struct Command {
    const char* name;
    const char* summary;
    const char* help;
    int (*run)(const std::vector<std::string>& args, std::ostream& out);
};

extern const Command kArgsCommand;
extern const Command kUrlCommand;
extern const Command kSubstCommand;
extern const Command kRegCommand;
extern const Command kVersionCommand;
extern const Command kOsCommand;
extern const Command kTempCommand;
extern const Command kErrorCommand;
extern const Command kRunCommand;

} // namespace ditool
