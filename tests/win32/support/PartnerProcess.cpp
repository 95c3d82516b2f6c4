#include "support/PartnerProcess.h"

#include "support/NamedEvents.h"

#include "di/DICommandLine.h"

#include "support/ChildProcess.h"
#include "support/StartProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace ditest {

std::string UniqueName(const char* tag) {
    static LONG counter = 0;
    return "DITest." + std::string(tag) + "." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(InterlockedIncrement(&counter));
}

HANDLE NextHandleValue() {
    // Two handles are opened once per process and kept: by the runtime on
    // the first throw, and by the system on the first use of a kernel object
    // name (its directory of names). Open both first, so that neither is
    // taken for a leak.
    static const bool warm = [] {
        try {
            throw 0;
        } catch (int) {
        }
        try { // the first throw out of di.dll, too
            DICommandLine("")[0];
        } catch (const DIE&) {
        }
        CloseHandle(CreateEventA(nullptr, FALSE, FALSE, UniqueName("warm").c_str()));
        return true;
    }();
    (void)warm;
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(probe);
    return probe;
}

PartnerProcess::PartnerProcess(const char* program, const std::string& arguments) {
    const std::string application = ProgramBesideMe(program);
    const std::string line = "\"" + application + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::vector<char> text;
    if (!StartProcess([&] {
            text.assign(line.begin(), line.end());
            text.push_back('\0');
            return CreateProcessA(application.c_str(), text.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &info);
        })) {
        const unsigned long error = GetLastError();
        ADD_FAILURE() << StartFailure(application, error);
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
}

PartnerProcess::~PartnerProcess() {
    if (!process_)
        return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, kGuard);
    }
    CloseHandle(process_);
}

unsigned long PartnerProcess::Join() {
    DWORD code = 0xFFFFFFFF;
    if (!process_ || WaitForSingleObject(process_, kGuard) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &code)) {
        ADD_FAILURE() << "the partner process did not end";
        return 0xFFFFFFFF;
    }
    return code;
}

} // namespace ditest
