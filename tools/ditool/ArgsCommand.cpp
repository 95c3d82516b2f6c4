// ditool args: the arguments DICommandLine parses from a text or from the
// tool's own command line, and the two ways it writes them back.
#include "Tool.h"

#include "di/DICommandLineE.h"
#include "di/DIProcess.h"

namespace ditool {

namespace {

int RunArgs(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {});
    parsed.ExpectOperands(0, 1, "");
    const DICommandLine line = parsed.Operands().empty()
                                   ? DIProcess::CommandLine()
                                   : DICommandLine(parsed.Operands().front().c_str());
    RWCString quoted;
    try {
        quoted = line.QuotedCommandLine();
    } catch (const DICommandLineE& e) {
        Usage(std::string("argument 0 cannot be quoted for a child process: ") + e.Explanation());
    }
    for (unsigned i = 0; i < line.Arguments(); ++i)
        out << i << ": [" << line[i] << "]\n";
    out << "rebuilt: " << RWCString(line) << '\n';
    out << "quoted:  " << quoted << '\n';
    return 0;
}

} // namespace

extern const Command kArgsCommand = {
    "args", "the arguments of a command line, rebuilt and safely quoted",
    "usage: ditool args [TEXT]\n"
    "\n"
    "Splits TEXT (or, without it, this program's own command line) into\n"
    "arguments with Windows quoting, as DICommandLine does, and prints each\n"
    "with its index, in brackets. Then the line rebuilt the classic way\n"
    "(blanks quoted, nothing escaped) and quoted so that a child process reads\n"
    "back exactly these arguments. More than one TEXT is bad input: quote it.\n",
    RunArgs};

} // namespace ditool
