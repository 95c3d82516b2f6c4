// ditool os, temp and error: what the library reports about the running
// system: its version, temporary names and directories, and error texts.
#include "Tool.h"

#include "di/DIDirectory.h"
#include "di/DIFileE.h"
#include "di/DINTErrorMessage.h"
#include "di/DIOSInfo.h"
#include "di/DITempFileName.h"

#include "System.h"

namespace ditool {

namespace {

// Gives the name for both the text and the JSON form. A value outside the three cases becomes
// "other"; RunOs puts the number beside it, so that such platforms can still be told apart.
const char* PlatformName(DI_OS_platform platform) {
    switch (platform) {
    case DI_OS_win32s:
        return "Win32s";
    case DI_OS_win95:
        return "Windows 95 family";
    case DI_OS_winnt:
        return "Windows NT family";
    default:
        return "other";
    }
}

int RunOs(const std::vector<std::string>& args, std::ostream& out) {
    // Nothing is kept from the parse. With no definitions the constructor refuses every option,
    // and the limits 0 and 0 refuse every operand; too few operands cannot happen, so the message
    // needs no name for them.
    Arguments(args, {}).ExpectOperands(0, 0, "");
    const DI_OS_platform platform = DIOSPlatform();
    // Printed whole, and on the Windows 95 family followed by its low word: 0x040A08AE shows as
    // "67766446 (build 2222)", since 0x08AE is 2222. The JSON document holds the whole number.
    const unsigned long build = DIOSBuild();
    Line(out, 21, "version",
         std::to_string(DIOSMajorVersion()) + "." + std::to_string(DIOSMinorVersion()));
    // On the Windows 95 family the build's high word carries other information.
    Line(out, 21, "build",
         std::to_string(build) +
             (platform == DI_OS_win95 ? " (build " + std::to_string(build & 0xFFFF) + ")" : ""));
    // The enumerator's number follows the name, as platform_id does in the JSON document.
    Line(out, 21, "platform",
         std::string(PlatformName(platform)) + " (" + std::to_string(static_cast<int>(platform)) +
             ")");
    const RWCString more = DIOSAdditionalInfo();
    // Three cases stay distinct: a null text prints (none), an empty one prints as a pair of
    // quotes, and a text that really reads "(none)" is forced into quotes by the last argument. In
    // the JSON document the null text becomes null.
    Line(out, 21, "additional",
         more.isNull() ? "(none)" : Shown(more.std(), "", more.std() == "(none)"));
    Json() = {{"major", DIOSMajorVersion()},
              {"minor", DIOSMinorVersion()},
              {"build", build},
              {"platform", PlatformName(platform)},
              {"platform_id", static_cast<int>(platform)},
              {"additional", more.isNull() ? nlohmann::json() : nlohmann::json(more.std())}};
    return 0;
}

int RunTemp(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {{"dir", true}, {"keep", false}});
    parsed.ExpectOperands(0, 0, "");
    // Both directories are read and checked before a name is asked for. The system creates a file
    // to reserve the name, so a failure here comes before there is a file to leave behind.
    const RWCString temporary = DITempDirectory();
    const RWCString current = DICurrentDirectory();
    if (temporary.isNull())
        SystemFailure("the temporary directory cannot be read");
    if (current.isNull())
        SystemFailure("the current directory cannot be read");
    // The fallback applies when --dir is absent; "--dir=" yields an empty text, which the next
    // check refuses.
    const std::string dir = parsed.Value("dir", temporary.std());
    if (dir.empty())
        Usage("the --dir directory is empty");
    // Declared outside the try block because the lines after it print the name. Every path through
    // the handler throws, so the code below runs only once the name has been assigned.
    RWCString name;
    try {
        // The second argument is 1 to keep the file the system created, and 0 to have it deleted
        // again.
        name = DITempFileName(RWCString(dir.c_str()), parsed.Has("keep") ? 1 : 0);
    } catch (const DIFileE& e) {
        // A directory of the caller's that is not there is bad input.
        const unsigned long code = e.OSError();
        // The same codes end differently depending on who chose the directory. With --dir, Missing
        // throws NotFoundError (exit code 3); without it they fall through to SystemFailure (exit
        // code 1), because the caller named nothing that could be missing.
        if (parsed.Has("dir") && (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ||
                                  code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME))
            Missing("no directory " + dir);
        // The message takes the first text that is not empty: the exception's explanation, then
        // the system's text for the code, then plain "error" and the number. OneLine comes before
        // each test, so a text of nothing but line breaks counts as empty.
        std::string text = OneLine(e.Explanation());
        if (text.empty())
            text = OneLine(DINTErrorMessage(code).std());
        SystemFailure("cannot make a temporary file name in " + dir + ": " +
                      (text.empty() ? "error " + std::to_string(code) : text));
    }
    // The column width 21 leaves one blank after the longest label here, "temporary directory:"
    // with its 20 characters.
    Line(out, 21, "temporary file", Shown(name.std()) + (parsed.Has("keep") ? " (kept)" : ""));
    Line(out, 21, "temporary directory", Shown(temporary.std()));
    Line(out, 21, "current directory", Shown(current.std()));
    Json() = {{"file", name.std()},
              {"kept", parsed.Has("keep")},
              {"temporary_directory", temporary.std()},
              {"current_directory", current.std()}};
    return 0;
}

int RunError(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {});
    parsed.ExpectOperands(1, 1, "error CODE");
    // ParseNumber refuses values above 0xFFFFFFFF, so the eight digits of Hex8 show the whole
    // code: 0x80070005 prints as "2147942405 (0x80070005)".
    const unsigned long code = ParseNumber(parsed.Operands().front(), "error code");
    // OneLine turns line breaks into blanks and cuts those at the end, so a text made up of them
    // is empty afterwards and is reported as missing.
    const std::string text = OneLine(DINTErrorMessage(code).std());
    if (text.empty())
        Missing("the system has no text for error " + std::to_string(code));
    out << code << " (" << Hex8(code) << "): " << Shown(text) << '\n';
    Json() = {{"code", code}, {"text", text}};
    return 0;
}

} // namespace

// DITOOL_OS_SYSTEM_HELP is joined to the help by the concatenation of adjacent literals, so it has
// to expand to a string literal.
extern const Command kOsCommand = {
    "os", "the operating system's version, platform and additional text",
    "usage: ditool os\n"
    "\n"
    "Prints the version, build number, platform family and additional text\n"
    "(the service pack on NT) of the running system; the text is shown as\n"
    "ditool reg shows texts (quoted and escaped when it could be mistaken).\n"
    "" DITOOL_OS_SYSTEM_HELP,
    RunOs};

extern const Command kTempCommand = {
    "temp", "a temporary file name, the temporary and current directories",
    "usage: ditool temp [--dir DIR] [--keep]\n"
    "\n"
    "Asks the system for a new temporary file name (prefix DI) in the\n"
    "temporary directory or DIR, and prints it with the temporary and current\n"
    "directories. The system creates the file to reserve the name; it is\n"
    "deleted again unless --keep is given. Names are shown as ditool reg\n"
    "shows texts (quoted and escaped when they could be mistaken).\n",
    RunTemp};

extern const Command kErrorCommand = {
    "error", "the system's text for an error code",
    "usage: ditool error CODE\n"
    "\n"
    "Prints the system's text for the Win32 error CODE (decimal, or 0x\n"
    "hexadecimal such as 0x80070005), on one line, shown as ditool reg shows\n"
    "texts (quoted and escaped when it could be mistaken).\n" DITOOL_ERROR_SYSTEM_HELP,
    RunError};

} // namespace ditool
