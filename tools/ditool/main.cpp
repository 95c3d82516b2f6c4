// ditool: the di library's own command-line tool. It takes its arguments as
// the system splits every program's command line, hands those after the
// subcommand's name to the subcommand and turns every way a subcommand can
// give up into one line on stderr and an exit code: 1 for a failure of the
// system, 2 for bad input, 3 for something named that does not exist.
#include "Tool.h"

#include "di/DIFileE.h"
#include "di/DINTErrorMessage.h"
#include "di/DIProcess.h"

#include <windows.h>

#include <cwchar>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace ditool {
void WantJson();
}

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

/// True when wide holds no unpaired surrogate.
bool WellFormed(const wchar_t* wide, int length) {
    for (int i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned>(wide[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length &&
            static_cast<unsigned>(wide[i + 1]) >= 0xDC00 &&
            static_cast<unsigned>(wide[i + 1]) <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return false;
    }
    return true;
}

/// Argument index (counted from 1, after the program's name) in the active
/// code page: UTF-8 for ditool, whose manifest asks for it, unless the system
/// ignores the manifest. An argument that is not well-formed UTF-16 (an
/// unpaired surrogate), or that the code page cannot hold exactly (a
/// character without its own bytes, which would become '?' or a look-alike),
/// is bad input: converted, it would name another key, file or value.
std::string Narrow(const wchar_t* wide, int index) {
    const int length = static_cast<int>(wcslen(wide));
    if (!WellFormed(wide, length))
        Usage("argument " + std::to_string(index) +
              " is not well-formed UTF-16 (it holds an unpaired surrogate)");
    if (length == 0)
        return std::string();
    // The flags that make a lossy conversion fail differ by code page; those
    // for the others are refused for UTF-8.
    const bool utf8 = GetACP() == CP_UTF8;
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const used = utf8 ? nullptr : &lossy;
    const int bytes = WideCharToMultiByte(page, flags, wide, length, nullptr, 0, nullptr, used);
    std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
    if (bytes <= 0 || lossy ||
        WideCharToMultiByte(page, flags, wide, length, &text[0], bytes, nullptr, used) != bytes ||
        lossy)
        Usage("argument " + std::to_string(index) + " cannot be written in code page " +
              std::to_string(GetACP()) + " without changing it");
    return text;
}

/// The tool's arguments after its own name: the wide arguments the C runtime
/// split from the program's command line (wmain), which it reads by the
/// system's rules, as CommandLineToArgvW does (backslashes are literal unless
/// they come before a quote).
std::vector<std::string> OwnArguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Narrow(argv[i], i));
    return args;
}

/// Asks for JSON when --json comes before any "--", before the arguments
/// are converted: a failure to convert one is then reported as JSON too.
void SeeJsonOption(int argc, wchar_t** argv) {
    for (int i = 1; i < argc && wcscmp(argv[i], L"--") != 0; ++i)
        if (wcscmp(argv[i], L"--json") == 0)
            WantJson();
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

int wmain(int argc, wchar_t** argv) {
    std::string where = "ditool";
    std::ostringstream out;
    int code = 1;
    std::string failure;
    SeeJsonOption(argc, argv);
    try {
        code = Run(OwnArguments(argc, argv), where, out);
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
