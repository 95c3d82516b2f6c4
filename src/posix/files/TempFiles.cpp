/*
 * Creates new files under random names, translates between permission bits and the read-only or
 * normal attribute, and makes names absolute by editing text alone. MakeTempFile asks NameNumber
 * for a number, tries an exclusive open and repeats while the name is taken, handing the open
 * descriptor to its caller. Failures in making a file are thrown as DIFileE, whereas the attribute
 * and path functions return false.
 */
#include "TempFiles.h"

#include "di/DIFileE.h"

#include "internal/posix/ErrnoWin32Code.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace di::detail {

namespace {

// "DI", eight hexadecimal digits, ".tmp".
constexpr std::size_t kNameLength = 14;
// Names tried before giving up: with 2^32 of them, only a directory filled
// on purpose runs out.
constexpr int kAttempts = 100;

constexpr long kErrorDirectory = 267;   // ERROR_DIRECTORY
constexpr long kErrorFileExists = 80;   // ERROR_FILE_EXISTS
constexpr long kErrorNameTooLong = 206; // ERROR_FILENAME_EXCED_RANGE

// 32 bits for a name: from the system's random source, or where it gives
// none, from the clock, the process and a counter, mixed.
std::uint32_t NameNumber() {
    std::uint32_t number = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting while the random source is not ready; a
    // failed or short read falls through to the mix below.
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number))
        return number;
    // Sets apart calls in one process that read the same clock value; atomic because threads may
    // call at once.
    static std::atomic<std::uint64_t> counter{0};
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                      (static_cast<std::uint64_t>(getpid()) << 40) ^ counter.fetch_add(1);
    // The process id sits at bit 40 and above, so without this folding the cast to 32 bits would
    // drop it.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

} // namespace

// With Linux's PATH_MAX of 4096 this is 4096 - 1 - 1 - 14 = 4080.
const std::size_t kLongestTempDirectory = PATH_MAX - 1 - 1 - kNameLength;

void ThrowErrno(int error, const char* file, int line) {
    throw DIFileE(static_cast<long>(Win32CodeFromErrno(error)), file, line, nullptr);
}

OwnedFd MakeTempFile(const RWCString& directory, int accessFlags, RWCString& name) {
    std::string base(directory.data(), directory.length());
    // An empty directory gets no '/', or it would turn into the root instead of being refused
    // below.
    if (!base.empty() && base.back() != '/')
        base += '/';
    // base ends in '/' by now, hence the + 1: 4080 bytes and the '/' still pass.
    if (base.size() > kLongestTempDirectory + 1) {
        char explanation[128];
        std::snprintf(explanation, sizeof explanation,
                      "Path too long for a temporary file name: the system takes a directory of "
                      "at most %zu bytes",
                      kLongestTempDirectory);
        throw DIFileE(kErrorNameTooLong, __FILE__, __LINE__, explanation);
    }
    if (base.empty())
        throw DIFileE(kErrorDirectory, __FILE__, __LINE__, nullptr);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char leaf[kNameLength + 1];
        std::snprintf(leaf, sizeof leaf, "DI%08X.tmp", static_cast<unsigned>(NameNumber()));
        const std::string path = base + leaf;
        // O_EXCL makes the file or fails: a name that exists, a link
        // (even one to nowhere) among them, is never opened.
        OwnedFd fd(::open(path.c_str(), accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR));
        if (!fd) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            if (error == ENOENT || error == ENOTDIR)
                throw DIFileE(kErrorDirectory, __FILE__, __LINE__, nullptr);
            ThrowErrno(error, __FILE__, __LINE__);
        }
        // Exactly 0600, whatever the process's umask took away.
        if (::fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0) {
            // Saved first, because unlink may overwrite errno.
            const int error = errno;
            ::unlink(path.c_str());
            ThrowErrno(error, __FILE__, __LINE__);
        }
        // Set only after the file is complete, so the throws above leave the caller's name as it
        // was.
        name = RWCString(path.data(), static_cast<unsigned>(path.size()));
        return fd;
    }
    throw DIFileE(kErrorFileExists, __FILE__, __LINE__, nullptr);
}

// One write bit of the three is enough for normal: 0464 is normal, 0444 read-only.
unsigned long AttributesOfMode(mode_t mode) noexcept {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? kAttributeNormal : kAttributeReadOnly;
}

bool ReadAttributes(const char* name, unsigned long& attributes) noexcept {
    struct stat status;
    if (::lstat(name, &status) != 0)
        return false;
    attributes = AttributesOfMode(status.st_mode);
    return true;
}

bool WriteAttributes(const char* name, unsigned long attributes) noexcept {
    // Opening for reading is enough for fchmod, so a file without write permission can get it
    // back. O_NONBLOCK keeps the open from waiting on a FIFO.
    const OwnedFd fd(::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!fd || ::fstat(fd.Get(), &status) != 0)
        return false;
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    mode_t mode = status.st_mode & 07777;
    if (attributes & kAttributeReadOnly)
        mode &= ~writable;
    else if (!(mode & writable))
        mode |= S_IWUSR;
    // No fchmod when nothing changes, so this succeeds even on a file the process does not own.
    if (mode == (status.st_mode & 07777))
        return true;
    return ::fchmod(fd.Get(), mode) == 0;
}

bool AbsolutePath(const char* name, RWCString& path) {
    std::string whole;
    if (name[0] != '/') {
        const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
        if (!current || current.get()[0] != '/')
            return false;
        whole = current.get();
        whole += '/';
    }
    whole += name;
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // "/a/../b//c/." leaves the parts b and c and gives "/b/c". A ".." with no part before it is
    // dropped, so the result never climbs above the root.
    while (begin <= whole.size()) {
        std::size_t end = whole.find('/', begin);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    if (result.empty())
        result = "/";
    path = RWCString(result.data(), static_cast<unsigned>(result.size()));
    return true;
}

} // namespace di::detail
