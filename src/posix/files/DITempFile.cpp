#include "di/DITempFile.h"

#include "di/DIFileE.h"

#include "TempFiles.h"

#include "internal/FileTime.h"
#include "internal/OverwritePass.h"
#include "internal/ScopeExit.h"
#include "internal/posix/PosixHandles.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using di::detail::OwnedFd;

typedef std::ios_base ios;

constexpr long kInvalidParameter = 87; // ERROR_INVALID_PARAMETER

// One way of opening the file: the open mode and the access the system is
// asked for.
struct OpenWay {
    ios::openmode mode; // without ios::ate and ios::binary
    int flags;
};

// The open modes a standard file stream accepts. The file is new and empty,
// so truncating and not truncating come to the same.
const OpenWay kOpenWays[] = {
    {ios::out, O_WRONLY},
    {ios::out | ios::trunc, O_WRONLY},
    {ios::out | ios::app, O_WRONLY | O_APPEND},
    {ios::app, O_WRONLY | O_APPEND},
    {ios::in, O_RDONLY},
    {ios::in | ios::out, O_RDWR},
    {ios::in | ios::out | ios::trunc, O_RDWR},
    {ios::in | ios::out | ios::app, O_RDWR | O_APPEND},
    {ios::in | ios::app, O_RDWR | O_APPEND},
};

// The bits an int mode may hold: those of the standard open modes.
const int kOpenModeBits =
    static_cast<int>(ios::app | ios::ate | ios::binary | ios::in | ios::out | ios::trunc);

const OpenWay* FindOpenWay(ios::openmode mode) {
    const ios::openmode plain = mode & ~(ios::ate | ios::binary);
    for (const OpenWay& way : kOpenWays)
        if (way.mode == plain)
            return &way;
    return nullptr;
}

const unsigned kShareBits = DITempFile::sh_read | DITempFile::sh_write | DITempFile::sh_delete;

// Overwrites the whole file behind fd, one pass per byte of pattern, in
// writes of 255 bytes and a last one of the rest, each at its own offset,
// so a write that fails or falls short is skipped and the pass goes on.
void WriteJunk(int fd, const char* pattern) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size <= 0)
        return;
    char junk[di::detail::kOverwriteChunk];
    for (const char* b = pattern; *b; ++b) {
        std::memset(junk, *b, sizeof junk);
        di::detail::OverwritePass(static_cast<unsigned long long>(status.st_size),
                                  [&](unsigned long long offset, unsigned length) {
                                      const ssize_t n =
                                          ::pwrite(fd, junk, length, static_cast<off_t>(offset));
                                      return n > 0 ? static_cast<unsigned>(n) : 0u;
                                  });
    }
}

// Seconds since 1970 that a file time can hold (the range Windows takes),
// as a time the system sets.
bool ToTimespec(const CTime& time, timespec& out) {
    std::uint32_t low = 0, high = 0;
    if (!di::detail::FileTimeFromSeconds(time.GetTime(), low, high))
        return false;
    out.tv_sec = static_cast<time_t>(time.GetTime());
    out.tv_nsec = 0;
    return true;
}

} // namespace

// The open file: the descriptor the new file was made with, until the
// standard stream buffer takes it over and closes it, exactly once. It
// remembers which file it made, so that the destruction actions never
// overwrite another file that has come to carry the name.
class DITempFile::Stream {
public:
    explicit Stream(OwnedFd fd) : fd_(std::move(fd)) {
        struct stat status;
        if (::fstat(fd_.Get(), &status) == 0) {
            device_ = status.st_dev;
            inode_ = status.st_ino;
            known_ = true;
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { Close(); }

    int Descriptor() const { return buffer_ ? buffer_->fd() : fd_.Get(); }

    /// The stream buffer takes the descriptor; false (with errno) when the
    /// C runtime gives it no stream, the descriptor kept here to close.
    bool Attach(ios::openmode mode) {
        std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer(
            new __gnu_cxx::stdio_filebuf<char>(fd_.Get(), mode));
        if (!buffer->is_open()) {
            const int error = errno ? errno : ENOMEM;
            buffer.reset();
            errno = error;
            return false;
        }
        buffer_ = std::move(buffer);
        static_cast<void>(fd_.Release()); // the buffer owns it now
        return true;
    }

    int IsOpen() const { return buffer_ && buffer_->is_open() ? 1 : 0; }
    std::filebuf* Buffer() { return buffer_.get(); }

    /// Flushes and closes; 1 on success, 0 when not open or a step failed.
    int Close() {
        if (!IsOpen())
            return 0;
        return buffer_->close() != nullptr ? 1 : 0;
    }

    /// Whether status is of the file this stream made.
    bool IsMine(const struct stat& status) const {
        return known_ && status.st_dev == device_ && status.st_ino == inode_;
    }

private:
    OwnedFd fd_;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;
};

DITempFile::DITempFile(const RWCString& directory, int attributes, int mode, int protection,
                       int actions)
    : std::iostream(nullptr), actions_(actions & (delete_file | overwrite_file)) {
    const ios::openmode openMode = ios::openmode(mode);
    const OpenWay* way = FindOpenWay(openMode);
    if ((mode & ~kOpenModeBits) || !way)
        throw DIFileE(kInvalidParameter, __FILE__, __LINE__, "Invalid open mode");
    if (static_cast<unsigned>(protection) & ~kShareBits)
        throw DIFileE(kInvalidParameter, __FILE__, __LINE__, "Invalid protection");
    OwnedFd fd = di::detail::MakeTempFile(directory, way->flags, filename_);
    auto removeFile = di::detail::OnScopeExit([this] { ::unlink(filename_.data()); });
    stream_.reset(new Stream(std::move(fd)));
    Open(openMode, protection, static_cast<unsigned long>(attributes));
    removeFile.Release();
}

void DITempFile::Open(ios::openmode mode, int, unsigned long attributes) {
    // Made 0600 and open already: read-only takes the write permission away
    // (the descriptor keeps the access it was opened with). Hidden has no
    // counterpart here.
    if (attributes & di::detail::kAttributeReadOnly)
        ::fchmod(stream_->Descriptor(), S_IRUSR);
    if (!stream_->Attach(mode))
        di::detail::ThrowErrno(errno, __FILE__, __LINE__);
    rdbuf(stream_->Buffer());
}

DITempFile::~DITempFile() {
    try {
        RunDestructionActions();
    } catch (...) {
        // Only allocation can fail here; what is left undone is skipped.
    }
}

void DITempFile::RunDestructionActions() {
    if (!Action(delete_file))
        return;
    const char* name = filename_.data();
    if (stream_)
        stream_->Close();
    if (Action(overwrite_file)) {
        // The name itself, never a link, and only while it is still the
        // file this object made. A read-only file is made writable first.
        const auto open = [name] {
            return OwnedFd(::open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        };
        OwnedFd fd = open();
        unsigned long attributes = 0;
        if (!fd && errno == EACCES && di::detail::ReadAttributes(name, attributes) &&
            (attributes & di::detail::kAttributeReadOnly) &&
            di::detail::WriteAttributes(name, di::detail::kAttributeNormal))
            fd = open();
        struct stat status;
        if (fd && ::fstat(fd.Get(), &status) == 0 && S_ISREG(status.st_mode) && stream_ &&
            stream_->IsMine(status)) {
            WriteJunk(fd.Get(), "\xFF");
            // Without this the overwrite may never leave the cache before
            // the file is deleted.
            ::fsync(fd.Get());
        }
    }
    ::unlink(name);
}

int DITempFile::is_open() const {
    return stream_ && stream_->IsOpen() ? 1 : 0;
}

void DITempFile::close() {
    if (!stream_ || !stream_->Close())
        setstate(ios::failbit);
}

void DITempFile::Action(destruction_action bits, int on) {
    if (on)
        actions_ |= bits;
    else
        actions_ &= ~static_cast<int>(bits);
}

int DITempFile::FileAttribute(unsigned long bits) const {
    unsigned long attributes = 0;
    return di::detail::ReadAttributes(filename_.data(), attributes) && (attributes & bits) == bits
               ? 1
               : 0;
}

void DITempFile::FileAttribute(unsigned long bits, int on) noexcept {
    unsigned long attributes = 0;
    if (!di::detail::ReadAttributes(filename_.data(), attributes))
        return;
    di::detail::WriteAttributes(filename_.data(), on ? attributes | bits : attributes & ~bits);
}

void DITempFile::Normal(int on) {
    unsigned long attributes = 0;
    if (on && di::detail::ReadAttributes(filename_.data(), attributes))
        di::detail::WriteAttributes(filename_.data(), normal);
}

CFileStatus DITempFile::FileStatus() const {
    CFileStatus status;
    RWCString full;
    struct stat data;
    if (::lstat(filename_.data(), &data) != 0 ||
        !di::detail::AbsolutePath(filename_.data(), full) ||
        full.length() >= sizeof status.m_szFullName)
        throw DIFileE(DIFileE::status_unavailable, __FILE__, __LINE__, filename_.data());
    std::memcpy(status.m_szFullName, full.data(), full.length() + 1);
    status.m_mtime = CTime(static_cast<long long>(data.st_mtim.tv_sec));
    status.m_atime = CTime(static_cast<long long>(data.st_atim.tv_sec));
#if defined(STATX_BTIME)
    // The creation time, where the file system keeps one.
    struct statx extended;
    if (::statx(AT_FDCWD, filename_.data(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
        (extended.stx_mask & STATX_BTIME))
        status.m_ctime = CTime(static_cast<long long>(extended.stx_btime.tv_sec));
#endif
    status.m_size = static_cast<unsigned long long>(data.st_size);
    status.m_attribute = static_cast<unsigned char>(di::detail::AttributesOfMode(data.st_mode));
    return status;
}

void DITempFile::FileStatus(const CFileStatus& status) {
    const char* name = filename_.data();
    unsigned long attributes = 0;
    if (!di::detail::ReadAttributes(name, attributes))
        di::detail::ThrowErrno(errno, __FILE__, __LINE__);

    if (status.m_mtime != CTime()) {
        // Times are set by the owner whatever the permissions, so read-only
        // does not refuse them. The creation time cannot be set here: it is
        // checked as Windows checks it, and left.
        timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        timespec created = {};
        const bool hasAccessed = status.m_atime != CTime();
        const bool hasCreated = status.m_ctime != CTime();
        if (!ToTimespec(status.m_mtime, times[1]) ||
            (hasAccessed && !ToTimespec(status.m_atime, times[0])) ||
            (hasCreated && !ToTimespec(status.m_ctime, created)))
            throw DIFileE(kInvalidParameter, __FILE__, __LINE__, nullptr);
        if (::utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW) != 0)
            di::detail::ThrowErrno(errno, __FILE__, __LINE__);
    }

    if (static_cast<unsigned long>(status.m_attribute) != attributes &&
        !di::detail::WriteAttributes(name, status.m_attribute))
        di::detail::ThrowErrno(errno, __FILE__, __LINE__);
}
