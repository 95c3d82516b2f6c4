// Test helper: a program that opts into UTF-8 as its ANSI code page (its
// manifest), where the system reports many lengths in UTF-16 units while the
// text takes more bytes. It checks environment expansion and the temporary
// directory, name, file and current directory on non-ASCII text and prints
// one line per check ("ok WHAT" or "FAIL WHAT: ..."); the exit code is the
// number of failed checks, or 100 when the code page is not UTF-8.
//   di_utf8_probe expand|files
#include "di/DIDirectory.h"
#include "di/DIFileE.h"
#include "di/DIProcess.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int g_failed = 0;

void Check(const char* what, bool ok, const std::string& got) {
    if (ok) {
        std::printf("ok %s\n", what);
    } else {
        ++g_failed;
        std::printf("FAIL %s: %s\n", what, got.c_str());
    }
}

void CheckEqual(const char* what, const std::string& expected, const std::string& got) {
    Check(what, expected == got, "[" + got + "] instead of [" + expected + "]");
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

void Expansion() {
    SetEnvironmentVariableA("DI_\xC3\x9C", "wert \xE6\x97\xA5"); // DI_Ü = "wert 日"
    CheckEqual("expand a non-ASCII variable", "[wert \xE6\x97\xA5]",
               DIProcess::Expand("[%DI_\xC3\x9C%]").data());
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "\xE6\x97\xA5"; // 900 bytes, 300 UTF-16 units
    SetEnvironmentVariableA("DI_\xC3\x9C", many.c_str());
    CheckEqual("expand 300 characters of three bytes", "<" + many + ">",
               DIProcess::Expand("<%DI_\xC3\x9C%>").data());
    SetEnvironmentVariableA("DI_\xC3\x9C", nullptr);
}

void Directories() {
    char saved[MAX_PATH * 3] = {};
    GetCurrentDirectoryA(sizeof saved, saved);
    const std::string temp = DITempDirectory().data();
    // "Überprüfung ☃"
    const std::string dir = temp + "DITest-" + std::to_string(GetCurrentProcessId()) +
                            "-\xC3\x9C"
                            "berpr\xC3\xBC"
                            "fung \xE2\x98\x83";
    if (!CreateDirectoryA(dir.c_str(), nullptr)) {
        Check("make the directory", false, std::to_string(GetLastError()));
        return;
    }
    const std::string oldTmp = DIProcess::Expand("%TMP%").data();
    const std::string oldTemp = DIProcess::Expand("%TEMP%").data();
    SetEnvironmentVariableA("TMP", dir.c_str());
    SetEnvironmentVariableA("TEMP", dir.c_str());
    CheckEqual("temporary directory", dir + "\\", DITempDirectory().data());
    SetEnvironmentVariableA("TMP", oldTmp.c_str());
    SetEnvironmentVariableA("TEMP", oldTemp.c_str());

    try {
        const std::string name = DITempFileName(dir.c_str(), 1).data();
        Check("temporary file name", StartsWith(name, dir + "\\DI") && Exists(name), name);
        DeleteFileA(name.c_str());
    } catch (const DIFileE& e) {
        Check("temporary file name", false, "DIFileE " + std::to_string(e.OSError()));
    }
    try {
        std::string name;
        {
            DITempFile file(dir.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                            DITempFile::sh_read,
                            DITempFile::delete_file | DITempFile::overwrite_file);
            name = file.Filename().data();
            file << "text";
            file.flush();
            Check("temporary file", StartsWith(name, dir + "\\DI") && Exists(name) && file.good(),
                  name);
        }
        Check("temporary file deleted", !Exists(name), name);
    } catch (const DIFileE& e) {
        Check("temporary file", false, "DIFileE " + std::to_string(e.OSError()));
    }

    if (SetCurrentDirectoryA(dir.c_str()))
        CheckEqual("current directory", dir, DICurrentDirectory().data());
    else
        Check("current directory", false, "cannot enter: " + std::to_string(GetLastError()));
    SetCurrentDirectoryA(saved);
    RemoveDirectoryA(dir.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (GetACP() != CP_UTF8) {
        std::printf("code page %u\n", GetACP());
        return 100;
    }
    const std::string part = argc > 1 ? argv[1] : "";
    if (part == "expand")
        Expansion();
    else if (part == "files")
        Directories();
    else
        return 101;
    return g_failed;
}
