// The system's .reg files, read and written: "Windows Registry Editor Version
// 5.00" (UTF-16LE with a byte-order mark) and REGEDIT4 (the ANSI code page,
// read as it is). Portable: names and texts are UTF-8 (REGEDIT4's bytes are
// kept as they are), and the data of the text types (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) is the bytes an ANSI registry call with UTF-8 as its code
// page reads and writes, NULs included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ditool::regfile {

/// The registry types the file format names by word or number.
enum : unsigned long {
    kNone = 0,
    kSz = 1,
    kExpandSz = 2,
    kBinary = 3,
    kDword = 4,
    kMultiSz = 7,
    kQword = 11,
};

/// The largest file read: far above any real export.
constexpr std::size_t kMaxFileSize = static_cast<std::size_t>(64) << 20;

struct FileValue {
    std::string name;     ///< "" the key's default value (@)
    bool deleted = false; ///< "name"=- : the value is to be deleted
    unsigned long type = kNone;
    std::string bytes;
    unsigned line = 0; ///< where the file gives it
};

struct FileKey {
    std::string path;     ///< such as HKEY_CURRENT_USER\Software\Widget
    bool deleted = false; ///< [-path]: the key and its tree are to be deleted
    std::vector<FileValue> values;
    unsigned line = 0;
};

/// What makes a file malformed, and the line (from 1) where it is.
struct ParseError {
    unsigned line;
    std::string text;
};

/// Every key and value of a whole file's bytes, in the file's order. Throws
/// ParseError for anything malformed, so that nothing of a bad file is used.
std::vector<FileKey> Parse(const std::string& bytes);

/// The file's bytes, as version 5.00 in UTF-16LE with its byte-order mark.
std::string Write(const std::vector<FileKey>& keys);

/// UTF-8 as UTF-16 units; false (out unchanged) for malformed UTF-8.
bool Utf8ToUtf16(const std::string& text, std::u16string& out);
/// UTF-16 units as UTF-8; false (out unchanged) for an unpaired surrogate.
bool Utf16ToUtf8(const std::u16string& text, std::string& out);

} // namespace ditool::regfile
