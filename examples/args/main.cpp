// Quoting a child's command line: DICommandLine splits this program's own
// command line and quotes a line for a child process so that the child's C
// runtime gives it exactly the arguments given as argv, blanks, double
// quotes, trailing backslashes and empty arguments included. Run without
// arguments, the program starts a copy of itself with such arguments and the
// copy checks its argv; with arguments, it prints them as DICommandLine
// splits them, the line rebuilt (blanks quoted, nothing escaped) and the
// line quoted for a child.
#include "di/DICommandLine.h"

#include <windows.h>

#include <cstring>
#include <iostream>

namespace {

const char* const kArguments[] = {"two words", "say \"hi\"", "", "C:\\My Files\\", "a\\\\b", ""};

int Print(const DICommandLine& line) {
    for (unsigned i = 0; i < line.Arguments(); ++i)
        std::cout << i << ": [" << line[i] << "]\n";
    std::cout << "rebuilt: " << RWCString(line) << '\n';
    std::cout << "quoted:  " << line.QuotedCommandLine() << '\n';
    return 0;
}

// Starts a copy of this program with kArguments; 0 when it read them back.
int StartChild() {
    DICommandLine child;
    child.AppendArgument("--child");
    for (const char* argument : kArguments)
        child.AppendArgument(argument);
    RWCString line = child.QuotedCommandLine();
    std::cout << "child's line: " << line << std::endl;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 1;
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code))
        code = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::cout << "the child read back every argument: " << (code == 0 ? "yes" : "no") << '\n';
    return code == 0 ? 0 : 1;
}

// The copy: prints the arguments its C runtime split; 0 when they are
// kArguments.
int Child(int argc, char** argv) {
    const int count = sizeof kArguments / sizeof kArguments[0];
    int same = argc == count + 2;
    for (int i = 2; i < argc; ++i) {
        std::cout << "child " << i - 2 << ": [" << argv[i] << "]\n";
        same = same && i - 2 < count && std::strcmp(argv[i], kArguments[i - 2]) == 0;
    }
    std::cout.flush();
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
            return Child(argc, argv);
        const DICommandLine line;
        if (line.Arguments() == 1)
            return StartChild();
        return Print(line);
    } catch (const DIE& e) {
        std::cerr << "di-args: " << e.Explanation() << '\n';
        return 1;
    }
}
