#include "di/DICommandLine.h"

#include "internal/ProcessCommandLineText.h"
#include "internal/QuotedArgument.h"

#include <cstring>
#include <memory>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool hasBlank(const RWCString& s) {
    for (unsigned i = 0; i < s.length(); ++i)
        if (isBlank(s[i]))
            return true;
    return false;
}

// Whether a program name is run by cmd.exe: its extension, once trailing
// dots and blanks are dropped (Windows drops them from file names), is .bat
// or .cmd in any case.
bool namesBatchFile(const RWCString& program) {
    unsigned end = program.length();
    while (end > 0 && (program[end - 1] == '.' || isBlank(program[end - 1])))
        --end;
    if (end < 4 || program[end - 4] != '.')
        return false;
    char extension[3];
    for (unsigned k = 0; k < 3; ++k) {
        const char c = program[end - 3 + k];
        extension[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return (extension[0] == 'b' && extension[1] == 'a' && extension[2] == 't') ||
           (extension[0] == 'c' && extension[1] == 'm' && extension[2] == 'd');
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

} // namespace

DICommandLine::DICommandLine(const char* commandLine) {
    if (commandLine)
        Parse(RWCString(commandLine));
    else
        Parse(di::detail::ProcessCommandLineText());
}

DICommandLine::DICommandLine(const DICommandLine& other) = default;

DICommandLine& DICommandLine::operator=(const DICommandLine& other) {
    if (this != &other)
        arguments_ = other.arguments_;
    return *this;
}

DICommandLine::~DICommandLine() = default;

unsigned DICommandLine::Arguments() const {
    return arguments_.entries();
}

RWCString& DICommandLine::operator[](unsigned index) {
    Validate(index);
    return arguments_(index);
}

const RWCString& DICommandLine::operator[](unsigned index) const {
    Validate(index);
    return arguments_(index);
}

void DICommandLine::AppendArgument(const RWCString& argument) {
    arguments_.append(argument);
}

void DICommandLine::InsertArgument(unsigned index, const RWCString& argument) {
    Validate(index);
    arguments_.insertAt(index, argument);
}

void DICommandLine::Validate(unsigned index) const {
    if (index >= arguments_.entries())
        throw DICommandLineE(DICommandLineE::index_out_of_bounds, __FILE__, __LINE__,
                             "Array index out of bounds");
}

void DICommandLine::AppendBackslashes(RWCString& text, unsigned count) const {
    text.append('\\', count);
}

void DICommandLine::Parse(const RWCString& text) {
    // The arguments are read into one scratch buffer (never longer than the
    // text), and each is copied out once, at its exact length, and moved
    // into the vector: a short argument needs no heap memory at all, a long
    // one a single allocation.
    enum { between, in_argument, in_quotes } state = between;
    const char* const data = text.data();
    const unsigned n = text.length();
    char small[256];
    std::unique_ptr<char[]> large(n > sizeof small ? new char[n] : nullptr);
    char* const scratch = large ? large.get() : small;
    unsigned length = 0; // of the pending argument, in scratch
    auto endArgument = [&] {
        arguments_.append(RWCString(scratch, length));
        length = 0;
    };
    auto add = [&](const char* from, unsigned count) {
        std::memcpy(scratch + length, from, count);
        length += count;
    };
    auto beginArgument = [&] {
        if (state == between)
            state = in_argument;
    };

    unsigned i = 0;
    while (i < n) {
        const char c = data[i];
        if (isBlank(c)) {
            if (state == in_argument) {
                endArgument();
                state = between;
                ++i;
            } else if (state == in_quotes) {
                // Blanks and ordinary characters, up to a quote or backslash.
                unsigned end = i + 1;
                while (end < n && data[end] != '"' && data[end] != '\\')
                    ++end;
                add(data + i, end - i);
                i = end;
            } else {
                ++i;
            }
        } else if (c == '"') {
            if (state != in_quotes) {
                // An opening quote joins what came before with what follows.
                state = in_quotes;
                ++i;
            } else if (i + 1 == n) {
                break;
            } else {
                state = in_argument;
                if (isBlank(data[i + 1])) {
                    endArgument();
                    state = between;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\\') {
            if (i + 1 == n)
                break; // a final backslash is dropped
            const char next = data[i + 1];
            if (isBlank(next)) {
                ++i; // dropped; the blank is read as usual
                continue;
            }
            // A backslash and its character, or an escaped quote alone: never
            // more bytes than were read.
            add(next == '"' ? data + i + 1 : data + i, next == '"' ? 1 : 2);
            beginArgument();
            i += 2;
        } else {
            // A run of ordinary characters (blanks too inside quotes).
            const bool quoted = state == in_quotes;
            unsigned end = i + 1;
            while (end < n && data[end] != '"' && data[end] != '\\' &&
                   (quoted || !isBlank(data[end])))
                ++end;
            add(data + i, end - i);
            beginArgument();
            i = end;
        }
    }
    // The pending argument counts at the end only when it is not empty.
    if (length > 0)
        endArgument();
}

DICommandLine::operator RWCString() const {
    RWCString line;
    for (unsigned i = 0; i < arguments_.entries(); ++i) {
        const RWCString& argument = arguments_(i);
        if (i > 0)
            line.append(' ');
        if (hasBlank(argument))
            line.append('"').append(argument).append('"');
        else
            line.append(argument);
    }
    return line;
}

RWCString DICommandLine::QuotedCommandLine() const {
    RWCString line;
    // A batch file is run by cmd.exe, which reads the whole line as commands
    // before the batch file sees %1, %2 and so on: each argument is put in
    // double quotes, which make its special characters text (%~1 then gives
    // it back whole), and what quotes cannot protect is refused.
    const bool batch = arguments_.entries() > 0 && namesBatchFile(arguments_(0));
    for (unsigned i = 0; i < arguments_.entries(); ++i) {
        const RWCString& argument = arguments_(i);
        // A command line is a C string: a NUL would end it there, and the
        // child would silently read fewer arguments.
        if (argument.first('\0') != RW_NPOS)
            throw DICommandLineE(DICommandLineE::invalid_command_line, __FILE__, __LINE__,
                                 "An argument cannot contain a NUL character");
        if (batch) {
            if (const char* why = batchRefusal(argument))
                throw DICommandLineE(DICommandLineE::invalid_command_line, __FILE__, __LINE__, why);
            if (i > 0)
                line.append(' ');
            if (i == 0 && isPlainProgramName(argument))
                line.append(argument);
            else
                line.append('"').append(argument).append('"');
            continue;
        }
        if (i == 0) {
            // The program name ends at the next quote, with no escapes.
            if (argument.first('"') != RW_NPOS)
                throw DICommandLineE(DICommandLineE::invalid_command_line, __FILE__, __LINE__,
                                     "A program name cannot contain a double quote");
            if (di::detail::ArgumentNeedsQuoting(argument))
                line.append('"').append(argument).append('"');
            else
                line.append(argument);
            continue;
        }
        line.append(' ');
        di::detail::AppendQuotedArgument(line, argument);
    }
    return line;
}
