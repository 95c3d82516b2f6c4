// ditool args: the arguments DICommandLine parses from a text or from the
// tool's own command line, and the two ways it writes them back.
#include "Tool.h"

#include "di/DICommandLineE.h"
#include "di/DIProcess.h"

#include <algorithm>

namespace ditool {

namespace {

int RunArgs(const std::vector<std::string>& args, std::ostream& out) {
    // After "--" the arguments are there to be seen in the tool's own line.
    const bool own = std::find(args.begin(), args.end(), "--") != args.end();
    const Arguments parsed(args, {});
    if (!own)
        parsed.ExpectOperands(0, 1, "");
    const DICommandLine line = own || parsed.Operands().empty()
                                   ? DIProcess::CommandLine()
                                   : DICommandLine(parsed.Operands().front().c_str());
    RWCString quoted;
    try {
        quoted = line.QuotedCommandLine();
    } catch (const DICommandLineE& e) {
        Usage(std::string("the arguments cannot be quoted for a child process: ") +
              e.Explanation());
    }
    nlohmann::json arguments = nlohmann::json::array();
    for (unsigned i = 0; i < line.Arguments(); ++i) {
        out << i << ": " << Bracketed(line[i].std()) << '\n';
        arguments.push_back(line[i].std());
    }
    out << "rebuilt: " << ShownLine(RWCString(line).std()) << '\n';
    out << "quoted:  " << ShownLine(quoted.std()) << '\n';
    Json() = {
        {"arguments", arguments}, {"rebuilt", RWCString(line).std()}, {"quoted", quoted.std()}};
    return 0;
}

} // namespace

extern const Command kArgsCommand = {
    "args", "the arguments of a command line, rebuilt and safely quoted",
    "usage: ditool args [TEXT]\n"
    "       ditool args -- [ARGUMENT...]\n"
    "\n"
    "Splits TEXT into arguments with Windows quoting, as DICommandLine does,\n"
    "and prints each with its index, in brackets. Without TEXT, or with \"--\"\n"
    "and any arguments after it, splits this program's own command line.\n"
    "Then prints the line rebuilt the classic way (arguments with blanks in\n"
    "quotes, nothing escaped) and quoted so that a child process reads back\n"
    "exactly these arguments (for a .bat or .cmd program, as cmd.exe reads\n"
    "them; what it would expand or run is bad input). More than one TEXT is\n"
    "bad input: quote it. The arguments are shown as ditool reg shows texts:\n"
    "quoted and escaped when one begins or ends with a blank, begins with a\n"
    "quote, contains \" = \", [ or ], a control character or a Unicode line\n"
    "break ([] is an empty one); the two lines as they are, unless one holds\n"
    "a control character or a Unicode line break, so that each is one line.\n",
    RunArgs};

} // namespace ditool
