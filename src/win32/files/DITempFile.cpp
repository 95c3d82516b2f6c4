#include "di/DITempFile.h"

#include "di/DIFileE.h"
#include "di/DITempFileName.h"

#include "internal/FileTime.h"
#include "internal/OverwritePass.h"
#include "internal/ScopeExit.h"
#include "internal/Win32Handles.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The header spells the system's numbers out, so as not to include
// <windows.h>; they must be the system's.
static_assert(DITempFile::read_only == FILE_ATTRIBUTE_READONLY &&
                  DITempFile::hidden == FILE_ATTRIBUTE_HIDDEN &&
                  DITempFile::normal == FILE_ATTRIBUTE_NORMAL,
              "attribute values");
static_assert(DITempFile::sh_read == FILE_SHARE_READ && DITempFile::sh_write == FILE_SHARE_WRITE &&
                  DITempFile::sh_delete == FILE_SHARE_DELETE,
              "share mode values");

namespace {

using di::detail::OwnedCFile;
using di::detail::OwnedHandle;

typedef std::ios_base ios;

// One way of opening the file: what the C runtime and the system are told.
struct OpenWay {
    ios::openmode mode; // without ios::ate and ios::binary
    const char* runtimeMode;
    DWORD access;
    int descriptorFlags;
};

// The open modes a standard file stream accepts. The file is new and empty,
// so truncating and not truncating come to the same.
const OpenWay kOpenWays[] = {
    {ios::out, "w", GENERIC_WRITE, 0},
    {ios::out | ios::trunc, "w", GENERIC_WRITE, 0},
    {ios::out | ios::app, "a", GENERIC_WRITE, _O_APPEND},
    {ios::app, "a", GENERIC_WRITE, _O_APPEND},
    {ios::in, "r", GENERIC_READ, _O_RDONLY},
    {ios::in | ios::out, "r+", GENERIC_READ | GENERIC_WRITE, 0},
    {ios::in | ios::out | ios::trunc, "w+", GENERIC_READ | GENERIC_WRITE, 0},
    {ios::in | ios::out | ios::app, "a+", GENERIC_READ | GENERIC_WRITE, _O_APPEND},
    {ios::in | ios::app, "a+", GENERIC_READ | GENERIC_WRITE, _O_APPEND},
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

const DWORD kShareBits = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An attribute set that the system takes as meant: FILE_ATTRIBUTE_NORMAL
// counts only alone, and no attribute at all is normal.
DWORD AsMeant(DWORD attributes) {
    if (attributes != FILE_ATTRIBUTE_NORMAL)
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// SetFileAttributesA with the set as meant.
BOOL SetAttributes(const char* name, DWORD attributes) {
    return SetFileAttributesA(name, AsMeant(attributes));
}

// The same through an open handle with FILE_WRITE_ATTRIBUTES; the times
// stay (0 leaves each as it is).
BOOL SetAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = AsMeant(attributes);
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
}

// Seconds since 1970 to a file time; 0 when it cannot hold them.
int ToFileTime(const CTime& time, FILETIME& out) {
    std::uint32_t low = 0, high = 0;
    if (!di::detail::FileTimeFromSeconds(time.GetTime(), low, high))
        return 0;
    out.dwLowDateTime = low;
    out.dwHighDateTime = high;
    return 1;
}

// A file time to seconds since 1970; a zero file time (not kept) gives 0.
CTime FromFileTime(const FILETIME& time) {
    return CTime(di::detail::SecondsFromFileTime(time.dwLowDateTime, time.dwHighDateTime));
}

// Overwrites the whole file behind handle, one pass per byte of pattern, in
// writes of 255 bytes and a last one of the rest. Each write names its own
// offset, so a write that fails or falls short is skipped and the pass goes
// on; nothing is reported.
void WriteJunk(HANDLE handle, const char* pattern) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return;
    char junk[di::detail::kOverwriteChunk];
    for (const char* b = pattern; *b; ++b) {
        std::memset(junk, *b, sizeof junk);
        di::detail::OverwritePass(static_cast<unsigned long long>(size.QuadPart),
                                  [&](unsigned long long offset, unsigned length) {
                                      OVERLAPPED at = {};
                                      at.Offset = static_cast<DWORD>(offset);
                                      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                                      DWORD written = 0;
                                      return WriteFile(handle, junk, length, &written, &at)
                                                 ? static_cast<unsigned>(written)
                                                 : 0u;
                                  });
    }
}

// A system code for a failure of the C runtime to give the file a
// descriptor or a stream, which it reports through errno at most: the code
// it kept from the system when it has one, else errno's meaning. Without
// either (some runtimes leave errno alone when their stream table is full)
// the runtime ran out of room for the file: ERROR_TOO_MANY_OPEN_FILES.
long RuntimeFailureCode(int error) {
    if (_doserrno != 0)
        return static_cast<long>(_doserrno);
    switch (error) {
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default: // EMFILE, ENFILE, or nothing said
        return ERROR_TOO_MANY_OPEN_FILES;
    }
}

} // namespace

// The open file: a C runtime stream over the system's handle, and the
// standard stream buffer over that. The buffer does not own the C stream,
// which closes exactly once, here.
class DITempFile::Stream {
public:
    Stream(OwnedCFile file, ios::openmode mode)
        : file_(std::move(file)), buffer_(file_.Get(), mode) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { Close(); }

    int IsOpen() const { return file_.IsValid() ? 1 : 0; }
    std::filebuf* Buffer() { return &buffer_; }

    /// Flushes and closes; 1 on success, 0 when not open or a step failed.
    int Close() {
        if (!file_)
            return 0;
        int ok = buffer_.close() != nullptr;
        if (!file_.Close())
            ok = 0;
        return ok;
    }

private:
    OwnedCFile file_;
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

DITempFile::DITempFile(const RWCString& directory, int attributes, int mode, int protection,
                       int actions)
    : std::iostream(nullptr), actions_(actions & (delete_file | overwrite_file)) {
    const ios::openmode openMode = ios::openmode(mode);
    if ((mode & ~kOpenModeBits) || !FindOpenWay(openMode))
        throw DIFileE(static_cast<long>(ERROR_INVALID_PARAMETER), __FILE__, __LINE__,
                      "Invalid open mode");
    if (static_cast<DWORD>(protection) & ~kShareBits)
        throw DIFileE(static_cast<long>(ERROR_INVALID_PARAMETER), __FILE__, __LINE__,
                      "Invalid protection");
    filename_ = DITempFileName(directory, 1);
    auto removeFile = di::detail::OnScopeExit([this] { DeleteFileA(filename_.data()); });
    Open(openMode, protection, static_cast<DWORD>(attributes));
    removeFile.Release();
}

void DITempFile::Open(ios::openmode mode, int protection, unsigned long attributes) {
    const OpenWay& way = *FindOpenWay(mode);
    const bool binary = (mode & ios::binary) != 0;
    char runtimeMode[4] = {};
    std::strcpy(runtimeMode, way.runtimeMode);
    std::strcat(runtimeMode, binary ? "b" : "t");

    // The handle may also write the file's attributes, which no share mode
    // counts: they are set through it, in one call, instead of by name
    // (which opens the file again).
    OwnedHandle handle(CreateFileA(filename_.data(), way.access | FILE_WRITE_ATTRIBUTES,
                                   static_cast<DWORD>(protection), nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
    SetAttributes(handle.Get(), attributes);

    errno = 0;
    _doserrno = 0;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()),
                                           way.descriptorFlags | (binary ? 0 : _O_TEXT));
    if (descriptor == -1)
        throw DIFileE(RuntimeFailureCode(errno), __FILE__, __LINE__,
                      "No runtime descriptor for the file");
    static_cast<void>(handle.Release()); // the descriptor owns it now
    auto closeDescriptor = di::detail::OnScopeExit([descriptor] { _close(descriptor); });

    errno = 0;
    _doserrno = 0;
    OwnedCFile file(_fdopen(descriptor, runtimeMode));
    if (!file)
        throw DIFileE(RuntimeFailureCode(errno), __FILE__, __LINE__,
                      "No runtime stream for the file");
    closeDescriptor.Release(); // the C stream owns it now
    stream_.reset(new Stream(std::move(file), mode));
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
    // A read-only file refuses the overwrite and the deletion: the attribute
    // is removed first. Without the overwrite it is looked at only when the
    // deletion is refused, and the deletion tried once more.
    const auto writable = [name] {
        const DWORD attributes = GetFileAttributesA(name);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
            return false;
        SetAttributes(name, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        return true;
    };
    if (Action(overwrite_file))
        writable();
    if (stream_)
        stream_->Close();
    if (Action(overwrite_file)) {
        const OwnedHandle handle(CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (handle) {
            WriteJunk(handle.Get(), "\xFF");
            // Without this the overwrite may never leave the cache before
            // the file is deleted.
            FlushFileBuffers(handle.Get());
        }
    }
    if (!DeleteFileA(name) && !Action(overwrite_file) && writable())
        DeleteFileA(name);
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
    const DWORD attributes = GetFileAttributesA(filename_.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & bits) == bits ? 1 : 0;
}

void DITempFile::FileAttribute(unsigned long bits, int on) noexcept {
    const DWORD attributes = GetFileAttributesA(filename_.data());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    SetAttributes(filename_.data(), on ? attributes | bits : attributes & ~bits);
}

void DITempFile::Normal(int on) {
    if (on && GetFileAttributesA(filename_.data()) != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(filename_.data(), FILE_ATTRIBUTE_NORMAL);
}

CFileStatus DITempFile::FileStatus() const {
    CFileStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data;
    const DWORD length = GetFullPathNameA(filename_.data(), sizeof status.m_szFullName,
                                          status.m_szFullName, nullptr);
    if (length == 0 || length >= sizeof status.m_szFullName ||
        !GetFileAttributesExA(filename_.data(), GetFileExInfoStandard, &data))
        throw DIFileE(DIFileE::status_unavailable, __FILE__, __LINE__, filename_.data());
    status.m_ctime = FromFileTime(data.ftCreationTime);
    status.m_mtime = FromFileTime(data.ftLastWriteTime);
    status.m_atime = FromFileTime(data.ftLastAccessTime);
    status.m_size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute = static_cast<unsigned char>(data.dwFileAttributes);
    return status;
}

void DITempFile::FileStatus(const CFileStatus& status) {
    const char* name = filename_.data();
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);

    if (status.m_mtime != CTime()) {
        FILETIME written, accessed, created;
        const bool hasAccessed = status.m_atime != CTime();
        const bool hasCreated = status.m_ctime != CTime();
        if (!ToFileTime(status.m_mtime, written) ||
            (hasAccessed && !ToFileTime(status.m_atime, accessed)) ||
            (hasCreated && !ToFileTime(status.m_ctime, created)))
            throw DIFileE(static_cast<long>(ERROR_INVALID_PARAMETER), __FILE__, __LINE__, nullptr);
        // Writing times needs no access to the data, so the read-only
        // attribute does not refuse it, and any sharing admits it.
        const OwnedHandle handle(CreateFileA(name, FILE_WRITE_ATTRIBUTES, kShareBits, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle || !SetFileTime(handle.Get(), hasCreated ? &created : nullptr,
                                    hasAccessed ? &accessed : nullptr, &written))
            throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
    }

    if (static_cast<DWORD>(status.m_attribute) != attributes &&
        !SetAttributes(name, status.m_attribute))
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
}
