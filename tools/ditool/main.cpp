// ditool: the di library's own command-line tool. It parses its command line
// with DICommandLine, hands the arguments after the subcommand's name to the
// subcommand and turns every way a subcommand can give up into one line on
// stderr and an exit code: 2 for bad input, 1 for a failure of the system.
#include "Tool.h"

#include "di/DIFileE.h"
#include "di/DINTErrorMessage.h"
#include "di/DIProcess.h"

#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

using namespace ditool;

const Command* const kCommands[] = {&kArgsCommand,    &kUrlCommand, &kSubstCommand, &kRegCommand,
                                    &kVersionCommand, &kOsCommand,  &kTempCommand,  &kErrorCommand};

const Command* Find(const std::string& name) {
    for (const Command* command : kCommands)
        if (name == command->name)
            return command;
    return nullptr;
}

void ToolHelp(std::ostream& out) {
    out << "usage: ditool COMMAND [ARGUMENTS]\n"
           "\n"
           "The di library's own tool: each command shows what the library makes of\n"
           "its input, or of this system.\n"
           "\n"
           "commands:\n";
    for (const Command* command : kCommands) {
        std::string name = command->name;
        name.resize(10, ' ');
        out << "  " << name << command->summary << '\n';
    }
    out << "\n"
           "'ditool COMMAND --help' shows a command's arguments. Exit codes: 0 done,\n"
           "1 the system failed, 2 bad input (the reason is one line on stderr).\n";
}

bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

/// The text of a library exception, on one line; an exception without one
/// is described by its reason (and a file error by the system's text).
std::string TextOf(const DIE& e) {
    std::string text = OneLine(e.Explanation() ? e.Explanation() : "");
    if (!text.empty())
        return text;
    if (const DIFileE* file = dynamic_cast<const DIFileE*>(&e)) {
        const std::string system = OneLine(DINTErrorMessage(file->OSError()).data());
        if (!system.empty())
            return system;
        return "file error " + std::to_string(file->OSError());
    }
    return "failed with reason " + std::to_string(e.Reason());
}

int Run(std::string& where, std::ostringstream& out) {
    const DICommandLine line = DIProcess::CommandLine();
    std::vector<std::string> args;
    for (unsigned i = 1; i < line.Arguments(); ++i)
        args.push_back(line[i].std());

    if (args.empty())
        Usage("no command given (see ditool --help)");
    const std::string name = args.front();
    args.erase(args.begin());
    if (name == "--help" || name == "-h") {
        ToolHelp(out);
        return 0;
    }
    if (name == "help") {
        if (args.empty()) {
            ToolHelp(out);
            return 0;
        }
        const Command* command = Find(args.front());
        if (!command)
            Usage("unknown command '" + args.front() + "' (see ditool --help)");
        out << command->help;
        return 0;
    }
    const Command* command = Find(name);
    if (!command)
        Usage("unknown command '" + name + "' (see ditool --help)");
    where = std::string("ditool ") + command->name;
    if (AsksForHelp(args)) {
        out << command->help;
        return 0;
    }
    return command->run(args, out);
}

} // namespace

int main() {
    std::string where = "ditool";
    std::ostringstream out;
    int code = 1;
    std::string failure;
    try {
        code = Run(where, out);
    } catch (const UsageError& e) {
        code = 2;
        failure = OneLine(e.text);
    } catch (const SystemError& e) {
        failure = OneLine(e.text);
    } catch (const DIE& e) {
        failure = TextOf(e);
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = OneLine(e.what());
    } catch (...) {
        failure = "unexpected failure";
    }
    if (!failure.empty()) {
        std::cerr << where << ": " << failure << std::endl;
        return code == 0 ? 1 : code;
    }
    std::cout << out.str() << std::flush;
    return code;
}
