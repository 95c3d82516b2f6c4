#include "internal/CommandLineSyntax.h"

#include "di/DICommandLineE.h"
#include "internal/QuotedArgument.h"

#include <string>
#include <vector>

namespace di::detail {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithIgnoringCase(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    if (s.size() < tail.size())
        return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (lower(s[s.size() - tail.size() + k]) != lower(tail[k]))
            return false;
    return true;
}

void trimDotsAndBlanks(std::string& s) {
    while (!s.empty() && (s.back() == '.' || isBlank(s.back())))
        s.pop_back();
}

// Why cmd.exe cannot be given this argument literally, or null when it can
// between double quotes. Inside quotes cmd.exe takes & | < > ( ) ^ @ , ; =
// and blanks as text, but it has no escape for what remains:
// - '%' is expanded everywhere, quotes or not, before anything else;
// - '!' is expanded everywhere when delayed expansion is on, which the
//   registry can switch on for every cmd.exe that a batch file starts;
// - '"' flips cmd.exe's quoting, so the rest of the argument would be read
//   as commands; doubling it keeps the flip even but hands the batch file
//   two quotes;
// - a line feed ends the command (the rest is lost or run), a carriage
//   return is deleted, and the other control characters are left out for
//   safety: none of them has a quoting that cmd.exe documents.
// Every byte tested is below 0x40, so it can never be the second byte of a
// double-byte character in an ANSI code page, nor part of a UTF-8 sequence.
const char* batchRefusal(const RWCString& argument) {
    for (unsigned k = 0; k < argument.length(); ++k) {
        const unsigned char c = static_cast<unsigned char>(argument[k]);
        if (c == '%')
            return "A batch file's command line cannot contain a percent sign";
        if (c == '!')
            return "A batch file's command line cannot contain an exclamation mark";
        if (c == '"')
            return "A batch file's command line cannot contain a double quote";
        if (c == '\n' || c == '\r')
            return "A batch file's command line cannot contain a line break";
        if (c < 0x20 && c != '\t')
            return "A batch file's command line cannot contain a control character";
    }
    return nullptr;
}

// Whether a batch file's name can stand unquoted at the start of its line:
// letters, digits and \ : . _ - only, and no ':' first (cmd.exe would read
// a label). cmd.exe /c drops the first and the
// last quote of a line that begins with one, unless Windows has put the
// line in a pair of quotes of its own; it does so when no application name
// is given to CreateProcess, but not when the batch file is named there.
// A line that does not begin with a quote reads the same either way.
bool isPlainProgramName(const RWCString& program) {
    if (program.isNull() || program[0] == ':')
        return false;
    for (unsigned k = 0; k < program.length(); ++k) {
        const char c = program[k];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '\\' || c == ':' || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

[[noreturn]] void refuse(const char* why) {
    throw DICommandLineE(DICommandLineE::invalid_command_line, __FILE__, __LINE__, why);
}

// A command line is a C string: a NUL would end it there, and the child
// would silently read fewer arguments. Bytes that are no character of a
// double-byte code page (a lead byte without its second byte, a pair the
// code page lacks) may be joined by the system with what is written after
// them (a backslash that escapes a quote, say, which then ends the
// argument), or split where the quoting did not split them.
void refuseUnwritable(const RWCString& argument, const CodePageRule& rule) {
    if (argument.first('\0') != RW_NPOS)
        refuse("An argument cannot contain a NUL character");
    if (rule.HasBrokenCharacter(argument))
        refuse("An argument cannot contain bytes that are no character of the code page");
}

// The line for a batch file: cmd.exe reads the whole line as commands
// before the batch file sees %1, %2 and so on, so each argument is put in
// double quotes, which make its special characters text (%~1 then gives it
// back whole), and what quotes cannot protect is refused.
RWCString quoteForBatchFile(const RWTValOrderedVector<RWCString>& arguments,
                            const CodePageRule& rule) {
    RWCString line;
    for (unsigned i = 0; i < arguments.entries(); ++i) {
        const RWCString& argument = arguments(i);
        refuseUnwritable(argument, rule);
        if (const char* why = batchRefusal(argument))
            refuse(why);
        if (i > 0)
            line.append(' ');
        if (i == 0 && isPlainProgramName(argument))
            line.append(argument);
        else
            line.append('"').append(argument).append('"');
    }
    // Windows hands cmd.exe the line as /c "line": with those two quotes it
    // must fit what cmd.exe reads, counted in UTF-16 units.
    if (rule.Utf16Units(line) > kCmdLineLimit - 2)
        refuse("A batch file's command line cannot be longer than the 8191 characters that "
               "cmd.exe reads");
    return line;
}

} // namespace

bool NamesBatchFile(const RWCString& program, const CodePageRule& rule) {
    // The segments that remain once the system has resolved the name.
    std::vector<std::string> segments;
    std::string segment;
    auto endSegment = [&] {
        if (segment == ".") {
            // the segment itself
        } else if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else {
            trimDotsAndBlanks(segment);
            if (!segment.empty())
                segments.push_back(segment);
        }
        segment.clear();
    };
    for (unsigned i = 0; i < program.length();) {
        const unsigned length = rule.CharacterLength(program, i);
        const char c = program[i];
        if (length == 1 && (c == '\\' || c == '/'))
            endSegment();
        else
            segment.append(program.data() + i, length);
        i += length;
    }
    endSegment();
    if (segments.empty())
        return false;
    std::string name = segments.back();
    // The file's default stream, named.
    if (endsWithIgnoringCase(name, "::$DATA")) {
        name.resize(name.size() - 7);
        trimDotsAndBlanks(name);
    }
    return endsWithIgnoringCase(name, ".bat") || endsWithIgnoringCase(name, ".cmd");
}

RWCString QuoteCommandLine(const RWTValOrderedVector<RWCString>& arguments,
                           const CodePageRule& rule) {
    if (arguments.entries() > 0 && NamesBatchFile(arguments(0), rule))
        return quoteForBatchFile(arguments, rule);
    RWCString line;
    for (unsigned i = 0; i < arguments.entries(); ++i) {
        const RWCString& argument = arguments(i);
        refuseUnwritable(argument, rule);
        if (i == 0) {
            // The program name ends at the next quote, with no escapes.
            if (argument.first('"') != RW_NPOS)
                refuse("A program name cannot contain a double quote");
            if (ArgumentNeedsQuoting(argument))
                line.append('"').append(argument).append('"');
            else
                line.append(argument);
            continue;
        }
        line.append(' ');
        AppendQuotedArgument(line, argument, rule);
    }
    return line;
}

} // namespace di::detail
