// ditool run: starts a program through DIChildProcess with its arguments
// whole and passes its exit code on. Its own failures end with the codes
// that env and timeout use: 124 timed out, 125 ditool failed, 126 found but
// cannot run, 127 not found.
#include "Tool.h"

#include "di/DIChildProcess.h"

#include "System.h"

#include <chrono>
#include <iostream>

namespace ditool {

namespace {

// These share the number range of the program's own exit codes, so a program that itself ends with
// 124 looks the same to the caller. With --json, "timed_out" tells the two apart.
constexpr int kTimedOut = 124;
constexpr int kRunFailed = 125;
constexpr int kCannotRun = 126;
constexpr int kNoProgram = 127;

// DITOOL_RUN_SYSTEM_HELP is joined to its neighbours as they are compiled, so it must be a string
// literal. The options and exit codes named here have to agree with Parse and ExitFor.
const char kHelp[] = "usage: ditool run [--json] [--timeout MS] [--cwd DIR] [--env NAME=VALUE]...\n"
                     "                  [--unset NAME]... [--input FILE] -- PROGRAM [ARGUMENT]...\n"
                     "\n"
                     "Runs PROGRAM with each ARGUMENT exactly as given (a batch file through\n"
                     "cmd.exe, refusing what cmd.exe would read as commands), searched for\n"
                     "beside ditool, in the system directories and on PATH, never in the\n"
                     "current directory. It inherits only its standard streams. Without --json\n"
                     "they are ditool's own (--input names a file for its input); with --json\n"
                     "its output and errors are collected and printed as\n"
                     "{\"exit_code\", \"timed_out\", \"stdout\", \"stderr\", \"milliseconds\"}.\n"
                     "\n"
                     "  --timeout MS      end the program and every process it started after MS\n"
                     "                    milliseconds\n"
                     "  --cwd DIR         the program's working directory\n"
                     "  --env NAME=VALUE  set NAME in the program's environment (repeatable)\n"
                     "  --unset NAME      remove NAME from its environment (repeatable)\n"
                     "  --input FILE      the program's standard input\n"
                     "\n" DITOOL_RUN_SYSTEM_HELP
                     "exit codes: the program's own; 124 timed out, 125 ditool failed (bad\n"
                     "usage included), 126 found but cannot run, 127 not found.\n";

// Thrown by Parse and caught in RunRun, where Report prints the text and returns the code as
// ditool's exit code.
struct Failure {
    int code;
    std::string text;
};

struct RunOptions {
    unsigned long timeout = INFINITE;
    std::string directory;
    std::vector<std::pair<std::string, std::string>> environment; // unset: second is absent
    // unset[k] belongs to environment[k]: Parse appends to both together, and RunRun reads them
    // with one index.
    std::vector<bool> unset;
    std::string input;
    // Tells an --input with an empty name from no --input at all.
    bool hasInput = false;
    std::vector<std::string> command;
};

// Options end at "--" or at the first argument that is not one; everything after that is the
// command, taken unread. So an option of the program, as in "prog --json", is not mistaken for one
// of these.
RunOptions Parse(const std::vector<std::string>& args) {
    RunOptions options;
    bool timeoutGiven = false, cwdGiven = false;
    std::size_t i = 0;
    // Moves the loop's own index on to the value, so the loop's step then passes over it. The
    // value is taken whatever it looks like: "--cwd --env" makes "--env" the directory.
    const auto value = [&](const std::string& name) -> std::string {
        if (i + 1 >= args.size())
            throw Failure{kRunFailed, name + " needs a value"};
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Steps over the "--" itself, because the break skips the loop's own step and the
            // command starts at i.
            ++i;
            break;
        }
        if (arg == "--timeout") {
            if (timeoutGiven)
                throw Failure{kRunFailed, "--timeout given twice"};
            timeoutGiven = true;
            // ParseNumber reports a bad number as UsageError, which is turned into a Failure here
            // so that it ends with 125 like the other bad options. A missing value is already a
            // Failure and passes this handler by.
            try {
                options.timeout = ParseNumber(value(arg), "a timeout");
            } catch (const UsageError& e) {
                throw Failure{kRunFailed, e.text};
            }
            // INFINITE stands for no limit, so that number given as a timeout would switch the
            // timeout off.
            if (options.timeout == INFINITE)
                throw Failure{kRunFailed, "the timeout is too long"};
        } else if (arg == "--cwd") {
            if (cwdGiven)
                throw Failure{kRunFailed, "--cwd given twice"};
            cwdGiven = true;
            options.directory = value(arg);
            if (options.directory.empty())
                throw Failure{kRunFailed, "the --cwd directory is empty"};
        } else if (arg == "--env") {
            const std::string setting = value(arg);
            // The search begins at the second character, so the name is never empty and may itself
            // start with "=": "=C:=D:" splits into "=C:" and "D:". Later signs belong to the
            // value: "A=b=c" sets A to "b=c", and "A=" sets it to an empty text. "=x" is refused.
            const std::string::size_type equals = setting.find('=', 1);
            if (equals == std::string::npos)
                throw Failure{kRunFailed, "--env takes NAME=VALUE, not " + Shown(setting)};
            options.environment.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
            options.unset.push_back(false);
        } else if (arg == "--unset") {
            options.environment.emplace_back(value(arg), std::string());
            options.unset.push_back(true);
        } else if (arg == "--input") {
            if (options.hasInput)
                throw Failure{kRunFailed, "--input given twice"};
            options.hasInput = true;
            options.input = value(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A single "-" does not come here; it is taken as the program's name.
            throw Failure{kRunFailed, "unknown option " + Shown(arg) + " (see ditool run --help)"};
        } else {
            break; // the program, without "--"
        }
    }
    // When the arguments held nothing but options, i equals their number and the command is empty.
    options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.command.empty())
        throw Failure{kRunFailed, "no program given"};
    return options;
}

// Separates a program that was not found from one that was found but did not start; any other
// reason counts as ditool's own failure.
int ExitFor(const DIChildProcessE& e) {
    switch (e.Reason()) {
    case DIChildProcessE::program_not_found:
        return kNoProgram;
    case DIChildProcessE::access_denied:
    case DIChildProcessE::start_failed:
        return kCannotRun;
    default:
        return kRunFailed;
    }
}

// The explanation may be null and is then treated as empty. A system code of 0 means there is none
// to add.
std::string TextOf(const DIChildProcessE& e) {
    std::string text = OneLine(e.Explanation() ? e.Explanation() : "");
    if (e.SystemCode() != 0)
        text += " (system error " + std::to_string(e.SystemCode()) + ")";
    return text;
}

int Report(const Failure& failure) {
    if (JsonWanted()) {
        // One line of JSON on the error stream. The replace handler puts a substitute for bytes
        // that are not UTF-8, where the library's default would throw while a failure is being
        // reported.
        std::cerr << nlohmann::json{{"command", "ditool run"},
                                    {"error", failure.text},
                                    {"code", failure.code}}
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << std::endl;
        // main prints Json() on stdout: the same fields, nothing run.
        Json() = {{"exit_code", nullptr}, {"timed_out", false}, {"stdout", ""},
                  {"stderr", ""},         {"milliseconds", 0},  {"error", failure.text}};
    } else {
        std::cerr << "ditool run: " << failure.text << std::endl;
    }
    return failure.code;
}

// Everything is parsed before a child exists, and directory, environment and streams are all set
// before Start. Failures on the way arrive at the handlers below, which turn them into an exit
// code.
int RunRun(const std::vector<std::string>& args, std::ostream&) {
    try {
        const RunOptions options = Parse(args);
        // Begins empty and takes the command one argument at a time, the program first, so that
        // spaces or quotes in an argument do not depend on joining them here. The length is given
        // with each text.
        DICommandLine line("");
        for (const std::string& argument : options.command)
            line.AppendArgument(RWCString(argument.data(), static_cast<unsigned>(argument.size())));
        DIChildProcess child(line);
        if (!options.directory.empty())
            child.Directory(options.directory.c_str());
        // Keeps the order of the command line, so settings and removals of the same name reach the
        // child in the order they were given.
        for (std::size_t k = 0; k < options.environment.size(); ++k) {
            if (options.unset[k])
                child.RemoveEnvironment(options.environment[k].first.c_str());
            else
                child.Environment(options.environment[k].first.c_str(),
                                  options.environment[k].second.c_str());
        }
        if (options.hasInput)
            child.Input(DIChildProcess::file, options.input.c_str());
        const bool json = JsonWanted();
        // With --json, standard output has to hold the JSON document alone, so the child's streams
        // are collected instead of shared.
        if (json) {
            child.Output(DIChildProcess::pipe);
            child.Error(DIChildProcess::pipe);
        }
        // ditool's own stream is written by the child from here on.
        std::cout.flush();
        // Taken before Start, so the reported milliseconds include the time needed to start the
        // program.
        const auto started = std::chrono::steady_clock::now();
        child.Start();
        RWCString output, error;
        // With pipes, Communicate must be used: a child that fills a pipe nobody reads would
        // block, and a plain Wait would then last until the timeout. Either call gives 0 when the
        // time ran out.
        const int ended = json ? child.Communicate("", output, error, options.timeout)
                               : child.Wait(options.timeout);
        // The second wait is limited to 10 seconds, so that a program slow to go away cannot hold
        // ditool for good.
        if (!ended && !json) {
            child.Kill();
            child.Wait(10000);
        }
        const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count();
        // After a timeout the child's exit code is not asked for: the result is 124, and JSON
        // gives null for "exit_code".
        const int code = ended ? static_cast<int>(child.ExitCode()) : kTimedOut;
        if (json)
            Json() = {{"exit_code", ended ? nlohmann::json(child.ExitCode()) : nlohmann::json()},
                      {"timed_out", !ended},
                      {"stdout", output.std()},
                      {"stderr", error.std()},
                      {"milliseconds", milliseconds}};
        if (!ended)
            std::cerr << "ditool run: timed out after " << options.timeout
                      << " ms; the program and every process it started were ended" << std::endl;
        return code;
    } catch (const Failure& failure) {
        return Report(failure);
    } catch (const DIChildProcessE& e) {
        // Stands before the handler for DIE, which answers 125 for whatever it catches, so that
        // 126 and 127 are not lost.
        return Report(Failure{ExitFor(e), TextOf(e)});
    } catch (const DIE& e) {
        return Report(Failure{kRunFailed, OneLine(e.Explanation() ? e.Explanation() : "")});
    }
}

} // namespace

// RunRun and the help text are private to this file and are reached from outside through this
// entry.
const Command kRunCommand = {"run", "run a program with its arguments whole", kHelp, RunRun};

} // namespace ditool
