// Runs the ditool program of this build as a child (DIChildProcess, every
// argument passed as it is) and collects its exit code, stdout and stderr;
// splits the Windows command lines of the tables shared in spirit with the
// Windows tests into the arguments the C runtime would give ditool there.
#pragma once

#include "di/DIChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ditest {

struct Outcome {
    unsigned long exitCode;
    std::string output;
    std::string errors;
};

/// Runs ditool with exactly these arguments, within a minute.
inline Outcome DitoolArgs(const std::vector<std::string>& arguments) {
    DICommandLine line("");
    line.AppendArgument(RWCString(DITOOL_PATH));
    for (const std::string& argument : arguments)
        line.AppendArgument(RWCString(argument.data(), static_cast<unsigned>(argument.size())));
    DIChildProcess child(line);
    // for the expansion of REG_EXPAND_SZ texts
    child.Environment("DITOOL_TEST_VAR", "/expanded");
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::pipe);
    child.Start();
    RWCString output, errors;
    if (!child.Communicate("", output, errors, 60000)) {
        ADD_FAILURE() << "ditool did not end within a minute";
        return {~0ul, output.std(), errors.std()};
    }
    return {child.ExitCode(), output.std(), errors.std()};
}

/// The arguments of a Windows command line as the C runtime splits it: a
/// blank ends an argument outside quotes, 2N backslashes before a quote are
/// N and the quote opens or closes, 2N+1 are N and a literal quote, "" in
/// quotes is a quote; other backslashes are themselves.
inline std::vector<std::string> SplitWindowsLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        std::string argument;
        bool quoted = false;
        for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\')
                ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else {
                argument.append(backslashes, '\\');
                if (i == line.size())
                    break;
                if (!quoted && (line[i] == ' ' || line[i] == '\t'))
                    break;
                argument += line[i];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

/// Runs "ditool <arguments>", the arguments written as a Windows command line.
inline Outcome Ditool(const std::string& arguments) {
    return DitoolArgs(SplitWindowsLine(arguments));
}

/// stdout parsed as one JSON document; a parse failure is a test failure.
inline nlohmann::json JsonOf(const Outcome& run) {
    try {
        return nlohmann::json::parse(run.output);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << "not JSON (" << e.what() << "): " << run.output;
        return nlohmann::json();
    }
}

/// Expects the exit code, nothing on stdout and one line on stderr that
/// begins with prefix and contains text.
inline void ExpectFailure(const Outcome& run, unsigned long code, const std::string& prefix,
                          const std::string& text) {
    EXPECT_EQ(code, run.exitCode) << run.errors;
    EXPECT_EQ("", run.output);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.size() - 1, run.errors.find('\n')) << "not one line: " << run.errors;
    EXPECT_EQ(0u, run.errors.find(prefix + ": ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(text)) << run.errors;
}

} // namespace ditest
