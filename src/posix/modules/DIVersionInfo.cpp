// DIVersionInfo on POSIX systems. A named file is read as a Windows module
// (a PE file): mapped read-only, its headers and resource directory checked
// and walked (internal/PeImage.h), its version resource copied and checked
// as on Windows (internal/VersionBlockCopy.h). Without a name, the block is
// the one that di_add_version_info embeds in the running program
// (EmbeddedData.h). Queries run on the checked block (internal/
// VersionQuery.h); texts of the wide layout come back as UTF-8, the code
// page of POSIX systems.
#include "di/DIVersionInfo.h"

#include "di/DICommandLine.h"
#include "internal/LittleEndian.h"
#include "internal/PeImage.h"
#include "internal/VersionBlockCopy.h"
#include "internal/VersionQuery.h"
#include "internal/posix/PosixHandles.h"

#include "EmbeddedData.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The fixed information, as Microsoft's VS_FIXEDFILEINFO lays it out.
struct tagVS_FIXEDFILEINFO {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

using di::detail::OwnedFd;
using di::detail::OwnedMapping;

// Owns the copied resource and the fixed information decoded from it. The constructor points
// fixed_ into this object, so fixed_ is valid only as long as block_ holds it.
struct DIVersionInfo::Block {
    di::detail::VersionBlockCopy copy;
    VS_FIXEDFILEINFO fixed{};

    /// The checked block from the resource of size bytes; throws
    /// read_failed naming name when it fails the check.
    static std::unique_ptr<Block> Make(const RWCString& name, const unsigned char* resource,
                                       std::size_t size);
};

using di::detail::DoubleWord;

namespace {

DIVersionInfoE Unreadable(const RWCString& name) {
    return DIVersionInfoE(
        DIVersionInfoE::read_failed, __FILE__, __LINE__,
        ("Unable to read version information for the readable file, " + name).data());
}

DIVersionInfoE None(const RWCString& name) {
    return DIVersionInfoE(DIVersionInfoE::no_version_info, __FILE__, __LINE__,
                          ("Cannot read version information from " + name).data());
}

// stat follows links, so a link to a regular file counts; a null path gives false.
bool IsRegular(const char* path) {
    struct stat status;
    return path && ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The running program's folder, with a final '/', or "" when unknown.
std::string ProgramFolder() {
    // readlink cuts a long path without an error and adds no NUL. A result that fills the buffer
    // may therefore be incomplete, and the buffer is doubled, from 4096 bytes up to 1 MiB, before
    // giving up.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }
        if (buffer.size() >= 1u << 20)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// A bare name (no '/') looked up as SearchPath looks one up: the program's
// folder, then the current one, then each folder of PATH; name itself when
// none holds it.
RWCString Searched(const RWCString& name) {
    if (name.isNull() || std::strchr(name.data(), '/'))
        return name;
    std::vector<std::string> folders{ProgramFolder()};
    // getcwd allocates the text itself when given null, so it is freed here; if it fails, the
    // current folder is left out of the search.
    char* const current = ::getcwd(nullptr, 0);
    if (current) {
        folders.push_back(std::string(current) + '/');
        std::free(current);
    }
    if (const char* const path = std::getenv("PATH")) {
        const std::string list(path);
        // "/bin::/usr/bin" adds "/bin/" and "/usr/bin/"; the empty entry between the colons is
        // skipped.
        for (std::size_t begin = 0; begin <= list.size();) {
            std::size_t end = list.find(':', begin);
            if (end == std::string::npos)
                end = list.size();
            if (end > begin)
                folders.push_back(list.substr(begin, end - begin) + '/');
            begin = end + 1;
        }
    }
    for (const std::string& folder : folders) {
        // An unknown program folder is empty; trying it would look up the bare name in the current
        // folder ahead of its turn.
        if (folder.empty())
            continue;
        const std::string candidate = folder + name.std();
        if (IsRegular(candidate.c_str()))
            return RWCString(candidate.c_str(), static_cast<unsigned>(candidate.size()));
    }
    return name;
}

// True when status is that of the running program's file.
bool IsRunningProgram(const struct stat& status) {
    // Device and inode together identify a file, so another spelling of the path or a hard link is
    // recognised too.
    struct stat program;
    return ::stat("/proc/self/exe", &program) == 0 && program.st_dev == status.st_dev &&
           program.st_ino == status.st_ino;
}

// Each word carries two parts, the higher one first: most 0x00010002 and least 0x00030004 give 1,
// 2, 3, 4.
DIVersionInfo::Version MakeVersion(std::uint32_t most, std::uint32_t least) {
    return {static_cast<std::uint16_t>(most >> 16), static_cast<std::uint16_t>(most & 0xFFFF),
            static_cast<std::uint16_t>(least >> 16), static_cast<std::uint16_t>(least & 0xFFFF)};
}

} // namespace

// The layout's fixedOffset is used only after CopyVersionBlock has accepted the resource;
// otherwise nothing is decoded and the new block is released by the throw.
std::unique_ptr<DIVersionInfo::Block>
DIVersionInfo::Block::Make(const RWCString& name, const unsigned char* resource, std::size_t size) {
    std::unique_ptr<Block> block(new Block);
    if (!di::detail::CopyVersionBlock(resource, size, block->copy))
        throw Unreadable(name);
    // The fixed information's thirteen little-endian words.
    const unsigned char* const fixed = block->copy.data.get() + block->copy.layout.fixedOffset;
    // The order here must match the resource, since entry i is read from byte 4 * i:
    // dwFileVersionMS, entry 2, comes from byte 8.
    std::uint32_t* const fields[] = {
        &block->fixed.dwSignature,        &block->fixed.dwStrucVersion,
        &block->fixed.dwFileVersionMS,    &block->fixed.dwFileVersionLS,
        &block->fixed.dwProductVersionMS, &block->fixed.dwProductVersionLS,
        &block->fixed.dwFileFlagsMask,    &block->fixed.dwFileFlags,
        &block->fixed.dwFileOS,           &block->fixed.dwFileType,
        &block->fixed.dwFileSubtype,      &block->fixed.dwFileDateMS,
        &block->fixed.dwFileDateLS};
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        *fields[i] = DoubleWord(fixed + 4 * i);
    return block;
}

// Takes the block from one of two places: the data embedded in the program, for a null path or the
// program's own file, or the version resource of a PE file. Each way that succeeds sets both
// block_ and fixed_, which the other methods use without a check; each other way throws.
DIVersionInfo::DIVersionInfo(const char* const path) : fixed_(nullptr) {
    if (!path) {
        // The program's own block; the texts name it by argument 0.
        const DICommandLine line;
        const RWCString name = line[0];
        const di::detail::posix::EmbeddedBytes embedded = di::detail::posix::ProgramVersionBlock();
        if (!embedded.data)
            throw None(name);
        block_ = Block::Make(name, embedded.data, embedded.size);
        fixed_ = &block_->fixed;
        return;
    }

    RWCString name = path;
    // A name that is a regular file as it stands is taken first, so a bare name in the current
    // folder wins over one in the program's folder.
    if (!IsRegular(name.data()))
        name = Searched(name);
    if (!IsRegular(name.data()))
        throw DIVersionInfoE(DIVersionInfoE::file_not_found, __FILE__, __LINE__,
                             ("Unable to locate " + name).data());

    // The name may stand for something else by now, so the type is checked again on the open
    // descriptor. O_NONBLOCK keeps the open from waiting if it has become a FIFO.
    const OwnedFd file(::open(name.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status;
    if (!file || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Unreadable(name);
    // mmap refuses a length of zero, so an empty file is sorted out here and reported as having no
    // version information, not as unreadable.
    if (status.st_size <= 0)
        throw None(name);
    const auto size = static_cast<std::size_t>(status.st_size);
    const OwnedMapping mapped(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Get(), 0), size);
    if (!mapped)
        throw Unreadable(name);

    std::vector<unsigned char> resource;
    std::size_t trueSize = 0;
    const di::detail::PeRead read = di::detail::ReadPeResource(
        static_cast<const unsigned char*>(mapped.Get()), size, di::detail::kVersionResourceType, 1,
        di::detail::kMaxVersionLength, resource, trueSize);
    if (read == di::detail::PeRead::unreadable)
        throw Unreadable(name);
    // Naming the running program's file gives the same block as a null path. The comparison uses
    // the status of the opened file, not a second look at its name.
    if (read == di::detail::PeRead::no_image && IsRunningProgram(status)) {
        // The running program's own file: the block it embeds.
        const di::detail::posix::EmbeddedBytes embedded = di::detail::posix::ProgramVersionBlock();
        if (!embedded.data)
            throw None(name);
        block_ = Block::Make(name, embedded.data, embedded.size);
        fixed_ = &block_->fixed;
        return;
    }
    // What is left without a resource, including a file that is no PE image and not this program,
    // counts as having no version information.
    if (read != di::detail::PeRead::found || trueSize == 0)
        throw None(name);
    block_ = Block::Make(name, resource.data(), trueSize);
    fixed_ = &block_->fixed;
}

// Defaulted after Block's definition, so that destroying block_ sees a complete type.
DIVersionInfo::~DIVersionInfo() = default;

DIVersionInfo::Version DIVersionInfo::FileVersion() const {
    return MakeVersion(fixed_->dwFileVersionMS, fixed_->dwFileVersionLS);
}

DIVersionInfo::Version DIVersionInfo::ProductVersion() const {
    return MakeVersion(fixed_->dwProductVersionMS, fixed_->dwProductVersionLS);
}

// Only bits set in the mask are valid: flags 0x3 with mask 0x1 give 0x1.
unsigned long DIVersionInfo::Flags() const {
    return fixed_->dwFileFlags & fixed_->dwFileFlagsMask;
}

unsigned long DIVersionInfo::OS() const {
    return fixed_->dwFileOS;
}

unsigned long DIVersionInfo::Type() const {
    return fixed_->dwFileType;
}

unsigned long DIVersionInfo::Subtype() const {
    return fixed_->dwFileSubtype;
}

// Looks up one string by language, code page and name. Returns 1 with value set, or 0 with value
// untouched when the query or the conversion fails.
int DIVersionInfo::Read(const RWCString& name, RWCString& value, language lang,
                        code_page page) const {
    // Language 0x0409 and code page 1200 (0x04B0) make the folder "040904b0"; both need the
    // leading zeros to fill four digits.
    const char* const format = "\\StringFileInfo\\%04x%04x\\%s";
    const unsigned l = lang, p = page;
    // The first call only measures; the buffer then gets one byte more for the NUL that the second
    // call writes.
    const int n = std::snprintf(nullptr, 0, format, l, p, name.data());
    if (n < 0)
        return 0;
    std::string query(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&query[0], query.size(), format, l, p, name.data());

    const di::detail::VersionBlockCopy& copy = block_->copy;
    di::detail::VersionValue found;
    if (!di::detail::QueryVersionValue(copy.data.get(), copy.layout, query.c_str(), found))
        return 0;
    const unsigned char* const at = copy.data.get() + found.offset;
    // UTF-16 units take two bytes, hence the halved count.
    if (found.utf16) {
        std::string text;
        if (!di::detail::Utf8FromUtf16(at, found.bytes / 2, text))
            return 0;
        value = RWCString(text.c_str(), static_cast<unsigned>(text.size()));
        return 1;
    }
    // A narrow value ends at its first NUL or, having none, at found.bytes, so the search never
    // runs past the value.
    const void* const end = std::memchr(at, 0, found.bytes);
    value = RWCString(
        reinterpret_cast<const char*>(at),
        static_cast<unsigned>(end ? static_cast<const unsigned char*>(end) - at : found.bytes));
    return 1;
}

// Lists the language and code page pairs of the block, empty when it has no such value. The
// numbers can be passed on to Read to choose a string table.
RWTValVector<DIVersionInfo::Translation> DIVersionInfo::Translations() const {
    const di::detail::VersionBlockCopy& copy = block_->copy;
    di::detail::VersionValue found;
    if (!di::detail::QueryVersionValue(copy.data.get(), copy.layout, "\\VarFileInfo\\Translation",
                                       found))
        return RWTValVector<Translation>();
    const unsigned char* const bytes = copy.data.get() + found.offset;
    // Bytes left over after the last full pair are ignored: 10 bytes give 2 entries.
    const unsigned count = static_cast<unsigned>(found.bytes / 4);
    RWTValVector<Translation> result(count);
    for (unsigned i = 0; i < count; ++i) {
        // The language comes first in the data but second in Translation: bytes 09 04 B0 04 give
        // language 0x0409 and code page 0x04B0.
        const std::uint32_t language = bytes[4 * i] | bytes[4 * i + 1] << 8;
        const std::uint32_t codePage = bytes[4 * i + 2] | bytes[4 * i + 3] << 8;
        result[i] = Translation{codePage, language};
    }
    return result;
}

int DIVersionInfo::IsRegularFile(const char* const path) {
    return IsRegular(path) ? 1 : 0;
}
