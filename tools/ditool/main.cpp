// ditool: the di library's own command-line tool. It takes its arguments as
// the system gives every program its command line (win32/Main.cpp,
// posix/Main.cpp), hands those after the
// subcommand's name to the subcommand and turns every way a subcommand can
// give up into one line on stderr and an exit code: 1 for a failure of the
// system, 2 for bad input, 3 for something named that does not exist.
#include "Platform.h"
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

const Command* const kCommands[] = {&kArgsCommand, &kUrlCommand,     &kSubstCommand,
                                    &kRegCommand,  &kVersionCommand, &kOsCommand,
                                    &kTempCommand, &kErrorCommand,   &kRunCommand};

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
           "'ditool COMMAND --help' (or -h, /?) shows a command's arguments;\n"
           "'ditool --version' the tool's version. --json anywhere before \"--\" makes\n"
           "a command print one JSON document instead of its text (errors then go to\n"
           "stderr as {\"command\": ..., \"error\": TEXT, \"code\": EXIT CODE}).\n"
           "\n"
           "exit codes:\n"
           "  0  done\n"
           "  1  the operation failed (a system error, data refused)\n"
           "  2  usage: unknown command or option, missing or malformed argument\n"
           "  3  what the command names does not exist (key, value, file)\n"
           "A failure is one line on stderr.\n";
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h" || arg == "/?";
}

bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (IsHelp(arg))
            return true;
    }
    return false;
}

/// Takes --json out of args (before any "--") and asks for JSON when it was there.
void TakeJsonOption(std::vector<std::string>& args) {
    for (auto arg = args.begin(); arg != args.end();) {
        if (*arg == "--")
            return;
        if (*arg == "--json") {
            WantJson();
            arg = args.erase(arg);
        } else {
            ++arg;
        }
    }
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

int Run(std::vector<std::string> args, std::string& where, std::ostringstream& out) {
    TakeJsonOption(args);

    if (args.empty())
        Usage("no command given (see ditool --help)");
    const std::string name = args.front();
    args.erase(args.begin());
    if (IsHelp(name)) {
        ToolHelp(out);
        return 0;
    }
    if (name == "--version") {
        if (!args.empty())
            Usage("unexpected argument '" + args.front() + "'");
        out << "ditool " DITOOL_VERSION "\n";
        Json() = {{"version", DITOOL_VERSION}};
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

namespace ditool {

int ToolMain(const std::function<std::vector<std::string>()>& arguments) {
    std::string where = "ditool";
    std::ostringstream out;
    int code = 1;
    std::string failure;
    try {
        code = Run(arguments(), where, out);
    } catch (const UsageError& e) {
        code = kUsage;
        failure = OneLine(e.text);
    } catch (const NotFoundError& e) {
        code = kNotFound;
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
        if (code == kDone)
            code = kFailed;
        if (JsonWanted())
            std::cerr << nlohmann::json{{"command", where}, {"error", failure}, {"code", code}}
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << std::endl;
        else
            std::cerr << where << ": " << failure << std::endl;
        return code;
    }
    if (OutputWasStreamed())
        return code;
    // help asked for with --json is the text, as a document
    if (JsonWanted() && Json().empty() && !out.str().empty())
        Json() = {{"help", out.str()}};
    if (JsonWanted())
        std::cout << Json().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
                  << std::flush;
    else
        std::cout << out.str() << std::flush;
    return code;
}

} // namespace ditool
