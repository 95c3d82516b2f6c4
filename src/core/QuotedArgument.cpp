#include "internal/QuotedArgument.h"

namespace di::detail {

namespace {

// Appends count backslashes twice (and one more when odd is set), without
// computing 2 * count, which could wrap for a run of 2^31 backslashes.
void AppendBackslashRun(RWCString& line, unsigned count, bool doubled, bool odd) {
    line.append('\\', count);
    if (doubled)
        line.append('\\', count);
    if (odd)
        line.append('\\', 1);
}

} // namespace

bool ArgumentNeedsQuoting(const RWCString& s) {
    if (s.isNull())
        return true;
    for (unsigned i = 0; i < s.length(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"')
            return true;
    }
    return false;
}

void AppendQuotedArgument(RWCString& line, const RWCString& argument, const CodePageRule& rule) {
    if (!ArgumentNeedsQuoting(argument)) {
        line.append(argument);
        return;
    }
    // Backslashes are literal unless a quote follows them: then each one is
    // doubled, and the quote itself is escaped. The closing quote counts as
    // following the argument's final run.
    line.append('"');
    unsigned backslashes = 0;
    for (unsigned k = 0; k < argument.length();) {
        const unsigned length = rule.CharacterLength(argument, k);
        const char c = argument[k];
        if (length == 1 && c == '\\') {
            ++backslashes;
            ++k;
            continue;
        }
        if (length == 1 && c == '"')
            AppendBackslashRun(line, backslashes, true, true);
        else
            AppendBackslashRun(line, backslashes, false, false);
        backslashes = 0;
        line.append(argument.data() + k, length);
        k += length;
    }
    AppendBackslashRun(line, backslashes, true, false);
    line.append('"');
}

} // namespace di::detail
