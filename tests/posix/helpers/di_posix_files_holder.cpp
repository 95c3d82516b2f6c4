// Test helper: another process that opens a file and holds it.
//   di_posix_files_holder <path> <read|write|delete>
// read and write open the file (O_RDONLY, O_WRONLY) and say "opened"; delete
// removes the name and says "deleted"; a failure says "error <errno>" and
// ends. An opened file is then held until a line comes on the input; the
// helper then reads the whole file through what it holds and reports
// "bytes=<n> junk=<1 when every byte is 0xFF> links=<the file's link count>
// first=<its first byte as a number, -1 when empty>".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string access = argv[2];
    if (access == "delete") {
        if (::unlink(argv[1]) != 0) {
            std::printf("error %d\n", errno);
            return 1;
        }
        std::printf("deleted\n");
        return 0;
    }
    const int fd = ::open(argv[1], (access == "write" ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        std::printf("error %d\n", errno);
        return 1;
    }
    std::printf("opened\n");
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin) || access == "write")
        return 0;
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(data.size()))) > 0)
        data.append(buffer, static_cast<std::size_t>(n));
    struct stat status;
    const long links = ::fstat(fd, &status) == 0 ? static_cast<long>(status.st_nlink) : -1;
    const bool junk = !data.empty() && data.find_first_not_of('\xFF') == std::string::npos;
    std::printf("bytes=%zu junk=%d links=%ld first=%d\n", data.size(), junk ? 1 : 0, links,
                data.empty() ? -1 : static_cast<unsigned char>(data[0]));
    return 0;
}
