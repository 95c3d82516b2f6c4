#include "di/DICommandLine.h"

#include "internal/ProcessCommandLineText.h"
#include "internal/QuotedArgument.h"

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
    enum { between, in_argument, in_quotes } state = between;
    RWCString pending;
    const unsigned n = text.length();
    auto endArgument = [&] {
        arguments_.append(pending);
        pending = RWCString();
    };
    auto beginArgument = [&] {
        if (state == between)
            state = in_argument;
    };

    unsigned i = 0;
    while (i < n) {
        const char c = text[i];
        if (isBlank(c)) {
            if (state == in_argument) {
                endArgument();
                state = between;
            } else if (state == in_quotes) {
                pending.append(c);
            }
            ++i;
        } else if (c == '"') {
            if (state != in_quotes) {
                // An opening quote joins what came before with what follows.
                state = in_quotes;
                ++i;
            } else if (i + 1 == n) {
                break;
            } else {
                state = in_argument;
                if (isBlank(text[i + 1])) {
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
            const char next = text[i + 1];
            if (isBlank(next)) {
                ++i; // dropped; the blank is read as usual
                continue;
            }
            if (next != '"')
                pending.append('\\');
            pending.append(next);
            beginArgument();
            i += 2;
        } else {
            pending.append(c);
            beginArgument();
            ++i;
        }
    }
    if (!pending.isNull())
        arguments_.append(pending);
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
    for (unsigned i = 0; i < arguments_.entries(); ++i) {
        const RWCString& argument = arguments_(i);
        // A command line is a C string: a NUL would end it there, and the
        // child would silently read fewer arguments.
        if (argument.first('\0') != RW_NPOS)
            throw DICommandLineE(DICommandLineE::invalid_command_line, __FILE__, __LINE__,
                                 "An argument cannot contain a NUL character");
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
