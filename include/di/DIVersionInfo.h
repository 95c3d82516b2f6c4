// DIVersionInfo reads the version resource of a module file (a program or a
// library) once, at construction, and answers questions about it: file and
// product versions, flags, target system, type, string values by language
// and code page, and the translations the resource declares. Without a path
// it reads the running program's own resource. The object does not change
// after construction, so several threads may query one object at once. It
// owns a copy of the resource and is neither copied nor assigned.
//
// Example: examples/version/main.cpp
#pragma once

#include "di/DIExport.h"
#include "di/DIVersionInfoE.h"
#include "di/RWCString.h"
#include "di/RWTValVector.h"

#include "di/DIWin32Types.h"

#include <cstdint>
#include <memory>

class DI_API DIVersionInfo {
public:
    /// A version written major.minor.release.build in the resource.
    struct Version {
        std::uint16_t major;   ///< the first number
        std::uint16_t minor;   ///< the second number
        std::uint16_t release; ///< the third number
        std::uint16_t build;   ///< the fourth number
    };

    /// One language and code-page pair that the resource declares.
    struct Translation {
        std::uint32_t code_page_id; ///< the code page, e.g. 1200 (0x04B0, Unicode)
        std::uint32_t language_id;  ///< the Windows language identifier, e.g. 0x0409
    };

    /// Windows language identifiers, the first half of a string-table key.
    /// Read accepts any identifier, named here or not.
    enum language : unsigned {
        neutral = 0x0000,
        german = 0x0407,
        us_english = 0x0409,
        french = 0x040C,
        italian = 0x0410,
        japanese = 0x0411,
        uk_english = 0x0809,
        spanish = 0x0C0A
    };

    /// Code pages, the second half of a string-table key. Read accepts any
    /// code page, named here or not.
    enum code_page : unsigned {
        ascii = 0,          ///< 7-bit ASCII
        shift_jis = 932,    ///< Japanese
        unicode = 1200,     ///< 0x04B0
        latin2 = 1250,      ///< Windows, Central Europe
        cyrillic = 1251,    ///< Windows, Cyrillic
        multilingual = 1252 ///< Windows, Western Europe (0x04E4)
    };

    /// Reads the version resource of path, or of the running program when
    /// path is null (argument 0 of the process command line; when that leads
    /// to no file, the program's own executable). A name that is not a file
    /// is looked up on the standard search path; a path may be longer than
    /// MAX_PATH, with or without the \\?\ prefix. Throws DIVersionInfoE:
    /// file_not_found, no_version_info or read_failed, the explanation
    /// naming the file; with a null path and an empty command line, the
    /// command line's DICommandLineE. The resource is outside input: the
    /// module's resource directory must place it whole inside the mapped
    /// image (else read_failed, with nothing read outside, whatever offset
    /// or size it claims), and its structure is checked before anything
    /// reads it (every length inside the resource and its parent, keys
    /// terminated, the fixed part whole with its signature, translations
    /// whole pairs), and one that fails is read_failed.
    /// On POSIX systems: path is read as a Windows module (PE32 or PE32+)
    /// straight from the file; one that is no PE file, or whose headers or
    /// section table leave the file, is no_version_info, and one that cannot
    /// be opened read_failed. A bare name is looked up in the program's
    /// folder, the current one, then PATH. A null path reads the block that
    /// di_add_version_info (CMake) embeds in the program, no_version_info
    /// naming argument 0 when it has none; so does a path that names the
    /// running program's own file. Texts come back in UTF-8.
    explicit DIVersionInfo(const char* const path = 0);
    DIVersionInfo(const DIVersionInfo&) = delete;
    DIVersionInfo& operator=(const DIVersionInfo&) = delete;
    ~DIVersionInfo();

    /// The file version.
    Version FileVersion() const;
    /// The product version.
    Version ProductVersion() const;
    /// The file flags that the flags mask declares valid (flags AND mask).
    unsigned long Flags() const;
    /// The operating system the file was made for (VOS_ values).
    unsigned long OS() const;
    /// The file type (VFT_ values).
    unsigned long Type() const;
    /// The file subtype (VFT2_ values).
    unsigned long Subtype() const;

    /// Looks up the string value name in the table of lang and page. On
    /// success value receives the text (whole, in the ANSI code page; up to
    /// its first NUL and never past the entry that holds it) and the result
    /// is non-zero; otherwise the result is 0 and value is unchanged. Never
    /// throws.
    int Read(const RWCString& name, RWCString& value, language lang, code_page page) const;
    /// Every language and code-page pair the resource declares, in its
    /// order; empty when it declares none. Throws nothing but std::bad_alloc.
    RWTValVector<Translation> Translations() const;

private:
    /// 1 when path names a regular file; 0 for missing paths, directories
    /// and devices.
    static int IsRegularFile(const char* const path);

    /// The resource as read, with what its structure check learned.
    struct Block;
    std::unique_ptr<Block> block_;
    const VS_FIXEDFILEINFO* fixed_;
};
