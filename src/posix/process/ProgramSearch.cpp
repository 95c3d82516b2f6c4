/*
 * Turns a program name into an absolute path by testing candidates with stat and an access check,
 * without running anything. A name with a slash is checked once and made absolute if need be; a
 * bare name is tried in one absolute directory after another until a file passes. FileState gives
 * a candidate's errno code, from which FindProgram derives the error it reports.
 */
#include "posix/process/ProgramSearch.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace di::detail {

namespace {

// 0 when file is no directory (and, when runnable is asked, may be run by
// this process); EISDIR for a directory; else the code exec would give.
int FileState(const std::string& file, bool runnable) {
    struct stat info;
    if (::stat(file.c_str(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    // AT_EACCESS tests with the effective ids, which exec also goes by.
    if (runnable && ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

std::string DefaultPath() {
    char buffer[256];
    const std::size_t length = ::confstr(_CS_PATH, buffer, sizeof buffer);
    // confstr counts the NUL, so a length above the buffer's size means the text was cut.
    if (length == 0 || length > sizeof buffer)
        return "/bin:/usr/bin";
    return buffer;
}

} // namespace

bool FindProgram(const std::string& program, const std::string* path, std::string& result,
                 int& error) {
    if (program.find('/') != std::string::npos) {
        error = FileState(program, false);
        if (error == EISDIR)
            error = EACCES; // what exec says of a directory
        if (error != 0)
            return false;
        if (program[0] == '/') {
            result = program;
            return true;
        }
        // Given null, getcwd allocates the buffer itself, so free has to release it.
        const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here) {
            error = errno;
            return false;
        }
        result = std::string(here.get()) + "/" + program;
        return true;
    }
    const std::string directories = path ? *path : DefaultPath();
    int found = ENOENT;
    // For "/bin:/usr/bin", 13 characters long, from takes the values 0, 5 and 14, and 14 ends the
    // loop.
    for (std::string::size_type from = 0; from <= directories.size();) {
        std::string::size_type end = directories.find(':', from);
        if (end == std::string::npos)
            end = directories.size();
        const std::string entry = directories.substr(from, end - from);
        from = end + 1;
        if (entry.empty() || entry[0] != '/')
            continue;
        const std::string file = entry.back() == '/' ? entry + program : entry + "/" + program;
        const int state = FileState(file, true);
        if (state == 0) {
            result = file;
            return true;
        }
        if (state == EACCES)
            found = EACCES;
    }
    error = found;
    return false;
}

} // namespace di::detail
