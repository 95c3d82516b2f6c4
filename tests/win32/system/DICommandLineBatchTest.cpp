// A batch file is run by cmd.exe, which reads its command line as commands
// first. The line QuotedCommandLine writes for one must reach the batch file
// as exactly the arguments given, with nothing run on the way: a real batch
// file, started with CreateProcessA from that line, writes each argument it
// received (%~1, %~2, ...) to a file, and the test compares.
#include "di/DICommandLine.h"
#include "support/FileTestDirectory.h"
#include "support/NamedEvents.h"
#include "support/StartProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Writes its arguments to received.txt beside itself, one a line, until the
// first missing one (%1 of an empty argument is "", so it still counts).
// Each is taken with quotes around the assignment and written through
// delayed expansion, so the batch file itself never reads one as commands,
// and in brackets, so echo never takes one for a switch ("on", "/?").
const char kRecorder[] = "@echo off\r\n"
                         "setlocal DisableDelayedExpansion\r\n"
                         "set \"out=%~dp0received.txt\"\r\n"
                         "type nul >\"%out%\"\r\n"
                         ":next\r\n"
                         "set raw=%1\r\n"
                         "if not defined raw goto done\r\n"
                         "set \"arg=%~1\"\r\n"
                         "setlocal EnableDelayedExpansion\r\n"
                         ">>\"!out!\" echo.[!arg!]\r\n"
                         "endlocal\r\n"
                         "shift\r\n"
                         "goto next\r\n"
                         ":done\r\n";

class DICommandLineBatchTest : public ditest::FileTestDirectory {
protected:
    void SetUp() override {
        ditest::FileTestDirectory::SetUp();
        if (HasFatalFailure())
            return;
        batch_ = dir_ + "\\run.bat";
        Write(batch_, kRecorder);
    }

    static DICommandLine LineOf(const std::string& program, const Args& arguments) {
        DICommandLine line("");
        line.AppendArgument(RWCString(program.c_str()));
        for (const std::string& a : arguments)
            line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
        return line;
    }

    // Starts commandLine in the test's directory and gives its exit code;
    // false when the system refuses to start it (the error in *error).
    // Without an application, CreateProcessA finds the batch file in the
    // line (and hands cmd.exe the line in quotes of its own); with one, it
    // runs that batch file.
    bool TryRun(const RWCString& commandLine, const char* application, unsigned long& exitCode,
                DWORD* error = nullptr) const {
        DeleteFileA((dir_ + "\\received.txt").c_str());
        std::vector<char> line;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        exitCode = ~0ul;
        // Each try gets a fresh copy of the line, which CreateProcessA may change.
        if (!ditest::StartProcess([&] {
                line.assign(commandLine.data(), commandLine.data() + commandLine.length());
                line.push_back('\0');
                return CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      dir_.c_str(), &startup, &info);
            })) {
            if (error)
                *error = GetLastError();
            return false;
        }
        CloseHandle(info.hThread);
        const DWORD waited = WaitForSingleObject(info.hProcess, ditest::kGuard);
        DWORD code = ~0ul;
        if (waited == WAIT_OBJECT_0) {
            GetExitCodeProcess(info.hProcess, &code);
        } else {
            ADD_FAILURE() << "the batch file did not end: " << commandLine;
            TerminateProcess(info.hProcess, 1);
            WaitForSingleObject(info.hProcess, ditest::kGuard);
        }
        CloseHandle(info.hProcess);
        exitCode = code;
        return true;
    }

    // Runs commandLine in the test's directory and returns the exit code.
    unsigned long Run(const RWCString& commandLine, const char* application = nullptr) const {
        unsigned long exitCode = ~0ul;
        DWORD error = 0;
        if (!TryRun(commandLine, application, exitCode, &error))
            ADD_FAILURE() << ditest::StartFailure(commandLine.std(), error);
        return exitCode;
    }

    // The lines of received.txt (each in brackets, ended by CR LF), without
    // their brackets; a line not so written is kept whole, marked.
    Args Received() const {
        const std::string text = Contents(dir_ + "\\received.txt");
        Args lines;
        std::string::size_type from = 0;
        for (std::string::size_type end; (end = text.find("\r\n", from)) != std::string::npos;
             from = end + 2) {
            const std::string line = text.substr(from, end - from);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
                lines.push_back(line.substr(1, line.size() - 2));
            else
                lines.push_back("<unbracketed>" + line);
        }
        if (from != text.size())
            lines.push_back("<no line end>" + text.substr(from));
        return lines;
    }

    std::string batch_;
};

// Each would be read as commands, redirections or several arguments if it
// reached cmd.exe unquoted; some try to leave a file behind to prove it.
const Args kHostile[] = {
    {"plain"},
    {"x&echo.>injected"}, // runs a second command
    {"a&echo INJECTED&b"},
    {"x|echo.>injected"},
    {"x||echo.>injected", "y&&echo.>injected"},
    {"<nul", ">injected", "2>&1", "x>>injected"},
    {"^", "a^&b", "^^", "end^"},
    {"(x)", ")", "("},
    {"@echo", ":label", "::x"},
    {"a,b", "c;d", "e=f", "=", ",", ";"}, // cmd.exe's separators
    {"a b", " lead", "trail ", "tab\there"},
    {""},
    {"", "", "middle", ""},
    {"C:\\dir\\", "\\", "\\\\server\\share\\"},
    {"'single'", "`back`", "$x", "~1", "*", "?"},
    {"\x95\x5c", "a \x95\x5c", "\x95\x5c&echo.>injected"}, // 表 in code page 932 ends in 0x5C
    {"on"},                                                // echo would read it as a switch
    {"/?"},
};

// The test's directory holds only letters, digits and \ : - so the program
// name stands unquoted, and the line reads the same whether CreateProcessA
// is given the batch file as its application or not.
TEST_F(DICommandLineBatchTest, BatchFileReceivesEachArgumentLiterally) {
    for (const Args& hostile : kHostile) {
        const RWCString line = LineOf(batch_, hostile).QuotedCommandLine();
        for (const char* application : {static_cast<const char*>(nullptr), batch_.c_str()}) {
            const std::string how =
                std::string(application ? "named application" : "no application") +
                ", line: " + line.std();
            ASSERT_EQ(0u, Run(line, application)) << how;
            EXPECT_EQ(hostile, Received()) << how;
            EXPECT_FALSE(Exists(dir_ + "\\injected")) << how;
            DeleteFileA((dir_ + "\\injected").c_str());
        }
    }
}

// The program name is read by cmd.exe too: a directory whose name holds
// cmd.exe's special characters changes nothing (the name is quoted, so the
// line goes to CreateProcessA without an application), and neither does a
// name ending in dots and blanks, which Windows drops.
TEST_F(DICommandLineBatchTest, ProgramNameWithSpecialCharactersIsQuotedToo) {
    const std::string special = dir_ + "\\a&b (x) ^y";
    ASSERT_TRUE(CreateDirectoryA(special.c_str(), nullptr)) << GetLastError();
    const std::string batch = special + "\\run.CMD";
    std::string recorder = kRecorder; // writing to the test's directory
    recorder.replace(recorder.find("%~dp0"), 5, dir_ + "\\");
    Write(batch, recorder);
    for (const std::string& program : {batch, batch + ".", batch + " . "}) {
        const RWCString line = LineOf(program, {"x&echo.>injected", "y"}).QuotedCommandLine();
        const unsigned long exitCode = Run(line);
        EXPECT_EQ(0u, exitCode) << "line: " << line;
        if (exitCode == 0) {
            EXPECT_EQ((Args{"x&echo.>injected", "y"}), Received()) << "line: " << line;
        }
        EXPECT_FALSE(Exists(dir_ + "\\injected")) << "line: " << line;
    }
    DeleteFileA(batch.c_str());
    RemoveDirectoryA(special.c_str());
}

// Windows resolves a program name before it runs it: the segments . and ..,
// both separators, trailing dots and blanks and the default stream's name
// all lead to the same batch file, in any case of its extension, and
// cmd.exe runs it. Every such name gets cmd.exe's quoting, so the argument
// stays text, with or without the batch file named as the application
// (where the system refuses a form, nothing runs either).
TEST_F(DICommandLineBatchTest, BatchFileByAnyNameReceivesEachArgumentLiterally) {
    Write(dir_ + "\\probe.CmD", kRecorder);
    const Args arguments = {"x&ver>pwned.txt", "y&echo.>injected"};
    const std::string forms[] = {
        batch_ + "\\.",
        batch_ + "/.",
        batch_ + "\\.\\.",
        batch_ + "\\sub\\..",
        batch_ + "\\.\\sub\\..\\.",
        batch_ + "::$DATA",
        batch_ + "::$data\\.",
        dir_ + "\\RUN.BAT\\.",
        dir_ + "\\probe.CmD\\.",
        dir_ + "\\probe.cmd/sub/..",
        dir_ + "\\sub\\..\\run.bat",
    };
    for (const std::string& program : forms) {
        const RWCString line = LineOf(program, arguments).QuotedCommandLine();
        for (const char* application : {static_cast<const char*>(nullptr), program.c_str()}) {
            const std::string how =
                std::string(application ? "named application" : "no application") +
                ", line: " + line.std();
            unsigned long exitCode = 0;
            if (TryRun(line, application, exitCode)) {
                EXPECT_EQ(0u, exitCode) << how;
                EXPECT_EQ(arguments, Received()) << how;
            }
            EXPECT_FALSE(Exists(dir_ + "\\pwned.txt")) << how;
            EXPECT_FALSE(Exists(dir_ + "\\injected")) << how;
            DeleteFileA((dir_ + "\\pwned.txt").c_str());
            DeleteFileA((dir_ + "\\injected").c_str());
        }
    }
    // The forms that Windows runs without an application did run here.
    unsigned long exitCode = 0;
    ASSERT_TRUE(
        TryRun(LineOf(batch_ + "\\sub\\..", arguments).QuotedCommandLine(), nullptr, exitCode));
    EXPECT_EQ(arguments, Received());
}

// cmd.exe reads at most 8191 characters of its command, /c "line" as
// Windows builds it: of a longer line it runs nothing and still exits 0.
// The longest line QuotedCommandLine writes reaches the batch file; one
// character more is refused, counted in characters, not bytes.
TEST_F(DICommandLineBatchTest, LineUpToCmdLimitRunsAndLongerIsRefused) {
    // Records that it ran; the argument itself would make its own lines too
    // long for cmd.exe.
    Write(dir_ + "\\ran.bat", "@echo off\r\n"
                              "echo.[ran]>\"%~dp0received.txt\"\r\n");
    const std::string program = dir_ + "\\ran.bat";
    // One character of one byte, and one of two (in a double-byte code page,
    // 表, whose second byte is a backslash; else é of the Latin code pages).
    const std::string wide = GetACP() == 932 ? "\x95\x5c" : "\xe9";
    for (const std::string& character : {std::string("a"), wide}) {
        const std::size_t room = 8189 - program.size() - 3; // a blank and two quotes
        std::string argument;
        for (std::size_t k = 0; k < room; ++k)
            argument += character;
        const RWCString line = LineOf(program, {argument}).QuotedCommandLine();
        ASSERT_EQ(8189, MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.length()),
                                            nullptr, 0));
        ASSERT_EQ(0u, Run(line)) << character;
        EXPECT_EQ(Args{"ran"}, Received()) << character;
        try {
            const RWCString longer = LineOf(program, {argument + character}).QuotedCommandLine();
            ADD_FAILURE() << "accepted a line of " << longer.length() << " bytes";
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason());
            EXPECT_NE(nullptr, std::strstr(e.Explanation(), "8191")) << e.Explanation();
        }
    }
    // What a longer line does when it is not refused: nothing, and exit 0.
    const std::string tooLong = program + " \"" + std::string(8200, 'a') + "\"";
    ASSERT_EQ(0u, Run(RWCString(tooLong.c_str())));
    EXPECT_FALSE(Exists(dir_ + "\\received.txt"));
}

// What quotes cannot protect never reaches cmd.exe: the quote of the first
// case would end cmd.exe's quoting and run "echo INJECTED", and cmd.exe
// expands %PATH% even inside quotes.
TEST_F(DICommandLineBatchTest, WhatCmdWouldReadAsCommandsIsRefused) {
    const Args refused[] = {
        {"\"&echo.>injected&\""}, {"%PATH%"}, {"!PATH!"}, {"a\nb"}, {"a\rb"}, {"ok", "\"x"},
    };
    for (const Args& arguments : refused) {
        const DICommandLine line = LineOf(batch_, arguments);
        try {
            const RWCString text = line.QuotedCommandLine();
            ADD_FAILURE() << "accepted: " << text;
            Run(text);
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason()) << arguments.back();
        }
        EXPECT_FALSE(Exists(dir_ + "\\injected")) << arguments.back();
    }
}

} // namespace
