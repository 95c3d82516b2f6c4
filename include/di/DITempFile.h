// DITempFile is a file stream (input and output through std::iostream) on a
// new, uniquely named file that the system makes in a directory of the
// caller's choice, by default the temporary directory. Its destruction
// actions can delete the file when the object goes and, before that,
// overwrite the file's whole contents with 0xFF bytes so that the data does
// not stay on the disk. It also reads and changes the file's hidden,
// read-only and normal attributes, and reads and applies its status.
//
// The file is opened with CreateFileA and the share mode the protection
// argument asks for, and the stream is attached to that handle, so the
// sharing is real: other openers (in any process) are admitted or refused by
// the system. The base is std::iostream rather than std::fstream, because a
// standard file stream cannot be opened with a share mode.
//
// On POSIX systems the file is made with O_CREAT | O_EXCL (never through a
// link), mode 0600 whatever the umask, and the stream keeps the descriptor
// it was made with. There are no share modes: every opener the permissions
// admit is admitted. The attributes reduce to the permissions: read-only is
// the lack of every write permission (ReadOnly(1) takes them all away,
// ReadOnly(0) gives the owner's back), normal is a file that is not
// read-only, and hidden does not exist (Hidden() is 0, Hidden(1) does
// nothing). A process that ends without running the destructor (killed by a
// signal, _exit, abort) leaves the file on disk, as on Windows.
//
// Example: examples/tempfile/main.cpp
#pragma once

#include "di/CFileStatus.h"
#include "di/DIDirectory.h"
#include "di/DIExport.h"
#include "di/RWCString.h"

#include "di/DIWin32Types.h"

#include <istream>
#include <memory>

class DI_API DITempFile : public std::iostream {
public:
    /// What happens when the object is destroyed (bits).
    enum destruction_action {
        delete_file = 1,   ///< delete the file
        overwrite_file = 2 ///< before deleting, overwrite it (only with delete_file)
    };
    /// The attributes the attribute members read and change.
    enum attribute {
        read_only = 0x01, ///< FILE_ATTRIBUTE_READONLY
        hidden = 0x02,    ///< FILE_ATTRIBUTE_HIDDEN
        normal = 0x80     ///< FILE_ATTRIBUTE_NORMAL
    };
    /// Who else may open the file while the stream has it open: the Win32
    /// share mode bits, combined with |. sh_none admits nobody.
    enum protection {
        sh_none = 0,
        sh_read = 0x1,  ///< FILE_SHARE_READ
        sh_write = 0x2, ///< FILE_SHARE_WRITE
        sh_delete = 0x4 ///< FILE_SHARE_DELETE
    };

    /// Makes a new empty file in directory (DITempFileName(directory, 1)),
    /// opens it with mode (the bits of the standard open modes, in, out,
    /// app, trunc, ate and binary, as an int; without std::ios::binary the
    /// stream is in text mode, as a standard file stream is) and protection,
    /// then sets its attributes (result ignored; 0 counts as
    /// FILE_ATTRIBUTE_NORMAL).
    /// actions are masked to the destruction_action bits. Throws DIFileE:
    /// as DITempFileName does; code 87 (ERROR_INVALID_PARAMETER) with an
    /// explanation for a mode that names no way of opening a file (or holds
    /// other bits) or a protection outside the share bits (nothing is made
    /// then); or the system's code when the file cannot be opened, also when
    /// the C runtime has no descriptor or stream left for it (then the code
    /// the runtime kept, or the one its errno stands for, for example
    /// ERROR_TOO_MANY_OPEN_FILES). When opening fails the new file is
    /// deleted again. On POSIX systems protection is checked but refuses
    /// nobody, hidden is ignored, and text mode is binary mode (no line-end
    /// translation, as for a standard file stream there).
    explicit DITempFile(const RWCString& directory = DITempDirectory(), int attributes = normal,
                        int mode = std::ios_base::in | std::ios_base::out, int protection = sh_read,
                        int actions = 0);
    DITempFile(const DITempFile&) = delete;
    DITempFile& operator=(const DITempFile&) = delete;
    /// With delete_file set: removes the read-only attribute, closes the
    /// stream, with overwrite_file also set overwrites every byte of the file
    /// with 0xFF (in writes of 255 bytes, through a handle that admits no
    /// other opener, flushed to the disk; a write that fails is skipped and
    /// the overwrite goes on to the end of the file), then deletes the file. Whatever
    /// fails is skipped; nothing throws. While another opener still has the
    /// file open, the overwrite is skipped, and so is the deletion unless
    /// that opener admits it. Without delete_file the file stays. On POSIX
    /// systems no opener stands in the way: the name goes and an opener keeps
    /// reading what it holds (the overwrite included); the overwrite goes
    /// only to the file this object made, never through a link or to
    /// another file that has taken the name.
    ~DITempFile() override;

    /// The file's full name.
    RWCString Filename() const { return filename_; }

    /// 1 while the stream has the file open.
    int is_open() const;
    /// Closes the stream; sets failbit when it was not open or the close
    /// failed, as a standard file stream does. The destruction actions
    /// still run later.
    void close();

    /// 1 when delete_file is set, else 0.
    int Delete() const { return Action(delete_file) ? 1 : 0; }
    /// Sets delete_file when on is nonzero, clears it when 0.
    void Delete(int on) { Action(delete_file, on); }
    /// 2 (the bit) when overwrite_file is set, else 0.
    int Overwrite() const { return Action(overwrite_file); }
    /// Sets overwrite_file when on is nonzero, clears it when 0.
    void Overwrite(int on) { Action(overwrite_file, on); }

    /// 1 when the file's attributes can be read and include the attribute,
    /// else 0 (also when the file is gone). Normal() is 1 only where the
    /// system reports FILE_ATTRIBUTE_NORMAL, which it does for a file with
    /// no other attribute (Wine reports FILE_ATTRIBUTE_ARCHIVE instead). On
    /// POSIX systems: Hidden() is always 0, Normal() is 1 when the file is
    /// not read-only.
    int Hidden() const { return FileAttribute(hidden); }
    int ReadOnly() const { return FileAttribute(read_only); }
    int Normal() const { return FileAttribute(normal); }
    /// Adds the attribute when on is nonzero, removes it when 0; nothing
    /// happens when the attributes cannot be read or written. Never throws.
    void Hidden(int on) noexcept { FileAttribute(hidden, on); }
    void ReadOnly(int on) noexcept { FileAttribute(read_only, on); }
    /// With on nonzero the file becomes normal: every other attribute
    /// (read-only and hidden among them) is removed. With 0 nothing happens.
    void Normal(int on);

    /// The file's times, size, attribute byte and full name. Throws DIFileE
    /// with reason status_unavailable and the file name as explanation when
    /// they cannot be read. Times the file system does not keep read as 0.
    /// On POSIX systems the attribute byte is read_only or normal, the
    /// creation time is the birth time where the file system keeps one, and
    /// a full name of 260 bytes or more (which POSIX allows) cannot be read.
    CFileStatus FileStatus() const;
    /// Applies status to the file: when it gives a last-write time, that time
    /// and the given ones of last access and creation (0 leaves a time as it
    /// is; creation times are kept only where the file system has them);
    /// then, when status.m_attribute differs from the file's attributes, the
    /// attribute byte. The read-only attribute never stands in the way: the
    /// times are written through a handle that needs no write access to the
    /// data, and the attributes (read-only among them) are set last. Throws
    /// DIFileE with GetLastError()'s code when a step fails, with code 87
    /// (ERROR_INVALID_PARAMETER) for a time that a file time cannot hold;
    /// nothing is changed when the attributes cannot be read or a time is
    /// out of range. On POSIX systems the creation time is checked but not
    /// set, only the read-only bit of the attribute byte counts, and the
    /// name itself is changed, never a link's target.
    void FileStatus(const CFileStatus& status);

private:
    class Stream;

    /// The destruction actions masked with bits; sets or clears them.
    int Action(destruction_action bits) const { return actions_ & bits; }
    void Action(destruction_action bits, int on);
    /// 1 when the attributes can be read and include every one of bits.
    int FileAttribute(unsigned long bits) const;
    /// Adds (on nonzero) or removes bits; skipped when the attributes
    /// cannot be read.
    void FileAttribute(unsigned long bits, int on) noexcept;
    /// Opens the file with the stream and sets its attributes (result
    /// ignored); throws DIFileE as the constructor says.
    void Open(std::ios_base::openmode mode, int protection, unsigned long attributes);
    /// The destruction actions; may throw only std::bad_alloc.
    void RunDestructionActions();

    RWCString filename_;
    int actions_;
    std::unique_ptr<Stream> stream_;
};
