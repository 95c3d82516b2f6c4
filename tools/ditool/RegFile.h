// The system's .reg files, read and written: "Windows Registry Editor Version
// 5.00" (UTF-16LE with a byte-order mark) and REGEDIT4 (the ANSI code page,
// which the caller's decoder turns into UTF-8). Portable: names and texts are
// UTF-8, and the data of the text types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
// is the bytes an ANSI registry call with UTF-8 as its code page reads and
// writes, NULs included. Names end at a NUL in the registry's calls, so no
// key path or value name read or written here holds one.
#pragma once

#include <cstddef>
#include <functional>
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

/// A key or value the file format cannot carry, so that no file is made.
struct WriteError {
    std::string key;   ///< the key's path, as given
    std::string value; ///< the value's name, when isValue
    bool isValue;      ///< false: the key path itself is refused
    std::string text;  ///< why
};

/// One line of a file without a UTF-16 or UTF-8 byte-order mark (REGEDIT4),
/// its bytes without the line end, as UTF-8 in utf8; false when the bytes are
/// not text of the file's code page. Also given each NUL-separated piece of a
/// text type's hex data.
using AnsiDecoder = std::function<bool(const std::string& ansi, std::string& utf8)>;

/// The decoder of Parse(bytes): well-formed UTF-8 only, given back as it is.
bool Utf8Only(const std::string& ansi, std::string& utf8);

/// Every key and value of a whole file's bytes, in the file's order, the
/// lines of a file without a byte-order mark read through decode. Throws
/// ParseError for anything malformed (a line decode refuses, a key path or
/// value name holding a NUL, a key path holding a CR), so that nothing of a
/// bad file is used; a character is never replaced.
std::vector<FileKey> Parse(const std::string& bytes, const AnsiDecoder& decode);
/// Parse(bytes, Utf8Only).
std::vector<FileKey> Parse(const std::string& bytes);

/// The file's bytes, as version 5.00 in UTF-16LE with its byte-order mark;
/// Parse reads them back as the same keys and values. Throws WriteError,
/// before anything is made, for a key path that is blank, holds a CR, LF or
/// NUL, is not well-formed UTF-8, begins with - (a key not to be deleted) or
/// has values (a key to be deleted), and for a value (isValue) whose name
/// holds a NUL, or whose name or text type's data is not well-formed UTF-8.
/// Hex data wraps as the system's export does: after the comma that makes a
/// line 77 UTF-16 units or more.
std::string Write(const std::vector<FileKey>& keys);

/// UTF-8 as UTF-16 units; false (out unchanged) for malformed UTF-8.
bool Utf8ToUtf16(const std::string& text, std::u16string& out);
/// UTF-16 units as UTF-8; false (out unchanged) for an unpaired surrogate.
bool Utf16ToUtf8(const std::u16string& text, std::string& out);

} // namespace ditool::regfile
