// Running a child process: DIChildProcess starts a program with its
// arguments exactly as given, feeds its input and collects its output and
// errors without any risk of deadlock, passes its exit code on (259
// included), and ends it together with every process it started. Run
// without arguments, the program starts copies of itself: one that echoes
// its input to both outputs, one that ends with 259, one that would run for
// a minute and is ended by Communicate's timeout.
#include "di/DIChildProcess.h"

#include <windows.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The child's side: "echo" copies its input to its output and its errors.
int Child(const char* mode) {
    if (std::strcmp(mode, "echo") == 0) {
        std::string text;
        char c;
        while (std::cin.get(c))
            text += c;
        std::cout << "out: " << text << std::flush;
        std::cerr << "err: " << text << std::flush;
        return 0;
    }
    if (std::strcmp(mode, "exit259") == 0)
        return 259;
    Sleep(60000);
    return 0;
}

DICommandLine Self(const char* mode) {
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    DICommandLine line("");
    line.AppendArgument(RWCString(self, n));
    line.AppendArgument(mode);
    line.AppendArgument("an argument with \"quotes\" & blanks\\");
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return Child(argv[1]);
    try {
        DIChildProcess echo(Self("echo"));
        echo.Input(DIChildProcess::pipe);
        echo.Output(DIChildProcess::pipe);
        echo.Error(DIChildProcess::pipe);
        echo.Start();
        RWCString output, error;
        const int ended = echo.Communicate("hello", output, error, 30000);
        std::cout << "echo ended: " << (ended ? "yes" : "no") << ", exit code " << echo.ExitCode()
                  << '\n'
                  << "echo's output: " << output << '\n'
                  << "echo's errors: " << error << '\n';

        DIChildProcess exit259(Self("exit259"));
        exit259.Start();
        exit259.Wait(30000);
        std::cout << "exit code 259 read as: " << exit259.ExitCode() << '\n';

        DIChildProcess sleeper(Self("sleep"));
        sleeper.KillOnClose(1);
        sleeper.Output(DIChildProcess::pipe);
        sleeper.Start();
        const int finished = sleeper.Communicate("", output, error, 200);
        std::cout << "sleeper ended in time: " << (finished ? "yes" : "no")
                  << ", ended since: " << (sleeper.Wait(0) ? "yes" : "no") << '\n';

        DIChildProcess missing(DICommandLine("di-no-such-program"));
        try {
            missing.Start();
        } catch (const DIChildProcessE& e) {
            std::cout << "missing program: reason " << e.Reason() << ", system code "
                      << e.SystemCode() << '\n';
        }
    } catch (const DIChildProcessE& e) {
        std::cerr << "failed: " << e.Explanation() << " (system code " << e.SystemCode() << ")\n";
        return 1;
    }
    return 0;
}
