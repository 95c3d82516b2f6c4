#include "di/DICommandLine.h"

#include "internal/CommandLineSyntax.h"
#include "internal/ProcessCommandLineText.h"

namespace {

// A blank is never the second byte of a double-byte character, so the
// bytes can be tested one by one.
bool hasBlank(const RWCString& s) {
    for (unsigned i = 0; i < s.length(); ++i)
        if (s[i] == ' ' || s[i] == '\t')
            return true;
    return false;
}

} // namespace

// The vector starts empty: the parse gives it room for the arguments it
// can hold, and the given text is read where it is, without a copy.
DICommandLine::DICommandLine(const char* commandLine) : arguments_(0) {
    if (commandLine)
        di::detail::ParseCommandLine(commandLine, di::detail::ActiveCodePageRule(), arguments_);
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
    di::detail::ParseCommandLine(text, di::detail::ActiveCodePageRule(), arguments_);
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
    return di::detail::QuoteCommandLine(arguments_, di::detail::ActiveCodePageRule());
}
