// ditool subst: a text with its ${NAME} references (or references of other
// patterns) replaced by DIVariableVector::Substitute.
#include "Tool.h"

#include "di/DIVariableVector.h"
#include "di/RWCRegexp.h"

namespace ditool {

namespace {

/// The pattern of option name, or fallback; bad input when it does not
/// compile (Substitute would quietly match nothing).
RWCString Pattern(const Arguments& parsed, const char* name, const RWCString& fallback) {
    // An option that was not given returns here, so the library's own default pattern is passed on
    // without being compiled in this function.
    if (!parsed.Has(name))
        return fallback;
    const std::string text = parsed.Value(name);
    // An empty value, as "--start=" gives, gets its own message before the pattern is compiled.
    if (text.empty())
        Usage(std::string("the --") + name + " pattern is empty");
    // Compiled for its status alone: the object is dropped at the end of the function, and
    // Substitute is handed the pattern as text.
    const RWCRegexp compiled(RWCString(text.c_str(), static_cast<unsigned>(text.size())));
    if (compiled.status() != RWCRegexp::OK)
        Usage(std::string("the --") + name + " pattern '" + text + "' is malformed");
    return RWCString(text.c_str(), static_cast<unsigned>(text.size()));
}

int RunSubst(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {{"start", true}, {"name", true}, {"end", true}});
    parsed.ExpectOperands(1, ~0u, "TEXT");
    // All three patterns are checked before the operands are split, so a malformed pattern is
    // reported ahead of a malformed NAME=VALUE.
    const RWCString start = Pattern(parsed, "start", DIVariableVector::s_reDefaultStartDelimeter);
    const RWCString end = Pattern(parsed, "end", DIVariableVector::s_reDefaultEndDelimeter);
    const RWCString name = Pattern(parsed, "name", DIVariableVector::s_reDefaultVariableName);

    DIVariableVector variables;
    const std::vector<std::string>& operands = parsed.Operands();
    // Operand 0 is TEXT, so the pairs start at 1. ExpectOperands has already refused an empty
    // list, which is what makes front() below valid.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        // The first '=' splits the operand: "home=a=b" gives the name home and the value a=b, and
        // "home=" gives home an empty value.
        const std::size_t equals = operands[i].find('=');
        if (equals == std::string::npos)
            Usage("'" + operands[i] + "' is not NAME=VALUE");
        if (equals == 0)
            Usage("'" + operands[i] + "' has no name before '='");
        // Keep the operands in order here: the help promises that a later value of the same name
        // wins.
        variables.Append(RWCString(operands[i].substr(0, equals).c_str()),
                         RWCString(operands[i].substr(equals + 1).c_str()));
    }
    const RWCString result =
        variables.Substitute(RWCString(operands.front().c_str()), start, end, name);
    // The text form goes through Shown and may be quoted; the JSON document takes the result as it
    // is.
    out << Shown(result.std()) << '\n';
    Json() = {{"text", result.std()}};
    return 0;
}

} // namespace

// Without an extern declaration a const at namespace scope is local to its file, and other users
// of Tool.h could not link to the command. The fields are filled by position: name, summary, help,
// run.
extern const Command kSubstCommand = {
    "subst", "a text with its ${NAME} references substituted",
    "usage: ditool subst TEXT [NAME=VALUE...] [--start RE] [--name RE] [--end RE]\n"
    "\n"
    "Replaces each reference in TEXT whose name is given by that name's value\n"
    "and prints the result; unknown names and malformed references stay as\n"
    "written. A later NAME=VALUE of the same name replaces the earlier value.\n"
    "The result is shown as ditool reg shows texts: quoted and escaped when\n"
    "it is empty, begins or ends with a blank, begins with a quote, contains\n"
    "\" = \", a control character or a Unicode line break.\n"
    "References are ${NAME} unless the patterns say otherwise: --start (default\n"
    "\\${), --name (default [a-zA-Z_][a-zA-Z0-9_]*) and --end (default }).\n"
    "\n"
    "  ditool subst \"%user% in %home%\" user=ann home=C:\\ann --start % --end %\n",
    RunSubst};

} // namespace ditool
