#include "di/DIVersionInfo.h"

#include "di/DIProcess.h"
#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"
#include "internal/LongPath.h"
#include "internal/VersionBlock.h"
#include "internal/Win32Handles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace reg = di::detail::reg;
using di::detail::GrowBuffer;
using di::detail::GrowToFit;

struct DIVersionInfo::Block {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    di::detail::VersionBlockLayout layout;
    const VS_FIXEDFILEINFO* fixed = nullptr;

    /// The version resource of the file name (its wide form file), read and
    /// checked; throws DIVersionInfoE naming name when there is none or it
    /// cannot be read whole.
    static std::unique_ptr<Block> Load(const RWCString& name, const std::wstring& file);

    /// The checked entry whose value a query's result points at inside the
    /// root, or null.
    const di::detail::VersionValue* EntryAt(const void* result) const {
        const unsigned char* const at = static_cast<const unsigned char*>(result);
        const unsigned char* const base = data.get();
        return at >= base && at < base + layout.length ? layout.ValueAt(at - base) : nullptr;
    }
};

namespace {

// The full path that SearchPathA finds for name on the standard search
// path, or name itself when it finds nothing.
RWCString Searched(const RWCString& name) {
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& got) -> long {
            // The size needed (its NUL counted) when it does not fit.
            const DWORD n = SearchPathA(nullptr, name.data(), nullptr, static_cast<DWORD>(capacity),
                                        data, nullptr);
            got = n;
            return n == 0 ? reg::kFileNotFound : n >= capacity ? reg::kMoreData : reg::kSuccess;
        },
        size);
    return status == reg::kSuccess ? RWCString(buffer.Data(), static_cast<unsigned>(size)) : name;
}

// The full path of the running program's executable, or the empty string.
// Read in UTF-16 and converted: the ANSI call may stop before a character
// that does not fit and report a shorter path as whole.
RWCString OwnExecutable() {
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = GrowToFit(
        buffer,
        [](char* data, std::size_t capacity, std::size_t& got) -> long {
            // A path cut short fills the whole buffer; the size needed is unknown.
            const DWORD units = static_cast<DWORD>(capacity / sizeof(wchar_t));
            const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(data), units);
            got = n < units ? std::size_t(n) * sizeof(wchar_t) : 0;
            return n == 0       ? reg::kFileNotFound
                   : n >= units ? reg::kInsufficientBuffer
                                : reg::kSuccess;
        },
        size);
    RWCString path;
    if (status != reg::kSuccess ||
        !di::detail::AnsiFromWide(reinterpret_cast<const wchar_t*>(buffer.Data()),
                                  size / sizeof(wchar_t), path))
        return RWCString();
    return path;
}

// 1 when file (a wide path) names a regular file: one that opens as a disk
// file and is no directory. Devices (NUL, CON, ...) report file attributes
// too, so the type of the open file decides.
int IsRegular(const std::wstring& file) {
    const di::detail::OwnedHandle handle(
        CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    return handle && GetFileType(handle.Get()) == FILE_TYPE_DISK &&
                   GetFileInformationByHandle(handle.Get(), &information) &&
                   !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
               ? 1
               : 0;
}

int IsRegular(const RWCString& name, std::wstring& file) {
    return di::detail::LongPath(name.data(), file) ? IsRegular(file) : 0;
}

// The module file that a DIVersionInfo of path reads, as a name for texts
// and in its wide form (file); throws file_not_found when there is none.
RWCString FindModule(const char* const path, std::wstring& file) {
    RWCString name;
    if (path) {
        name = path;
    } else {
        const DICommandLine line = DIProcess::CommandLine();
        name = line[0];
    }
    if (!IsRegular(name, file))
        name = Searched(name);
    if (!path && !IsRegular(name, file)) {
        // Argument 0 often names no file: a program started as "tool"
        // without ".exe", or by a relative path after the current
        // directory changed. The running program's own file is meant.
        const RWCString own = OwnExecutable();
        if (!own.isNull())
            name = own;
    }
    if (!IsRegular(name, file))
        throw DIVersionInfoE(DIVersionInfoE::file_not_found, __FILE__, __LINE__,
                             ("Unable to locate " + name).data());
    return name;
}

// The true size of the file's version resource, as the loader finds it in
// the file mapped as data; 0 when that cannot be told.
std::size_t ResourceSize(const std::wstring& file) {
    const di::detail::OwnedModule module(
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module)
        return 0;
    // The first version resource (RT_VERSION, 16), the one the system reads.
    const HRSRC resource =
        FindResourceW(module.Get(), MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    return resource ? SizeofResource(module.Get(), resource) : 0;
}

DIVersionInfo::Version MakeVersion(DWORD most, DWORD least) {
    return {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
}

} // namespace

std::unique_ptr<DIVersionInfo::Block> DIVersionInfo::Block::Load(const RWCString& name,
                                                                 const std::wstring& file) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        throw DIVersionInfoE(DIVersionInfoE::no_version_info, __FILE__, __LINE__,
                             ("Cannot read version information from " + name).data());

    const auto unreadable = [&name] {
        return DIVersionInfoE(
            DIVersionInfoE::read_failed, __FILE__, __LINE__,
            ("Unable to read version information for the readable file, " + name).data());
    };
    std::unique_ptr<Block> block(new Block);
    // Zeroed, so that a length claimed past what the system copied meets zeros.
    block->data.reset(new unsigned char[size]());
    block->size = size;
    if (!GetFileVersionInfoW(file.c_str(), handle, size, block->data.get()))
        throw unreadable();

    // The block's structure, checked against the resource's true size, before
    // any query: the queries trust the lengths the block claims. Without the
    // true size, a wide block must leave room for the system's conversion of
    // texts to ANSI behind it (twice its root and four bytes).
    const std::size_t resource = ResourceSize(file);
    di::detail::VersionBlockLayout& layout = block->layout;
    if (!di::detail::CheckVersionBlock(block->data.get(), size, resource ? resource : size,
                                       layout) ||
        (!resource && layout.wide && 2 * layout.length + 4 > size))
        throw unreadable();

    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block->data.get(), "\\", &fixed, &length) ||
        fixed != block->data.get() + layout.fixedOffset || length < sizeof(VS_FIXEDFILEINFO))
        throw unreadable();
    block->fixed = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return block;
}

DIVersionInfo::DIVersionInfo(const char* const path) : fixed_(nullptr) {
    std::wstring file;
    const RWCString name = FindModule(path, file);
    block_ = Block::Load(name, file);
    fixed_ = block_->fixed;
}

DIVersionInfo::~DIVersionInfo() = default;

DIVersionInfo::Version DIVersionInfo::FileVersion() const {
    return MakeVersion(fixed_->dwFileVersionMS, fixed_->dwFileVersionLS);
}

DIVersionInfo::Version DIVersionInfo::ProductVersion() const {
    return MakeVersion(fixed_->dwProductVersionMS, fixed_->dwProductVersionLS);
}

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

int DIVersionInfo::Read(const RWCString& name, RWCString& value, language lang,
                        code_page page) const {
    const char* const format = "\\StringFileInfo\\%04x%04x\\%s";
    const unsigned l = lang, p = page;
    const int n = std::snprintf(nullptr, 0, format, l, p, name.data());
    if (n < 0)
        return 0;
    std::string query(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(&query[0], query.size(), format, l, p, name.data());

    void* text = nullptr;
    UINT length = 0;
    const BOOL found = VerQueryValueA(block_->data.get(), query.c_str(), &text, &length);
    if (!found || !text)
        return 0;

    // The result is bounded by the entry that holds it. A text of the wide
    // layout comes back converted behind the block, at its own offset past
    // the root and four bytes; it is taken from the entry itself, whole,
    // since the system's conversion may not have room for a text that grows
    // in a multi-byte code page. Any other value lies in the block.
    const unsigned char* const base = block_->data.get();
    const unsigned char* const at = static_cast<const unsigned char*>(text);
    const di::detail::VersionBlockLayout& layout = block_->layout;
    const std::size_t converted = layout.length + 4;
    const di::detail::VersionValue* entry = block_->EntryAt(at);
    if (!entry && layout.wide && at >= base + converted && at < base + block_->size) {
        entry = layout.ValueAt(at - base - converted);
        if (entry && !entry->utf16)
            return 0;
    }
    if (!entry)
        return 0;
    if (entry->utf16) {
        RWCString narrowed;
        if (!di::detail::AnsiFromWide(reinterpret_cast<const wchar_t*>(base + entry->offset),
                                      entry->bytes / 2, narrowed))
            return 0;
        value = narrowed;
        return found;
    }
    const std::size_t bound = length < entry->bytes ? length : entry->bytes;
    const void* const end = std::memchr(at, 0, bound);
    value =
        RWCString(reinterpret_cast<const char*>(at),
                  static_cast<unsigned>(end ? static_cast<const unsigned char*>(end) - at : bound));
    return found;
}

RWTValVector<DIVersionInfo::Translation> DIVersionInfo::Translations() const {
    void* pairs = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_->data.get(), "\\VarFileInfo\\Translation", &pairs, &length) ||
        !pairs)
        return RWTValVector<Translation>();
    // The pairs, bounded by the entry that holds them.
    const unsigned char* const bytes = static_cast<const unsigned char*>(pairs);
    const di::detail::VersionValue* entry = block_->EntryAt(pairs);
    if (!entry)
        return RWTValVector<Translation>();
    const unsigned count =
        static_cast<unsigned>((length < entry->bytes ? length : entry->bytes) / 4);
    RWTValVector<Translation> result(count);
    for (unsigned i = 0; i < count; ++i) {
        WORD language, codePage;
        std::memcpy(&language, bytes + 4 * i, sizeof language);
        std::memcpy(&codePage, bytes + 4 * i + 2, sizeof codePage);
        result[i] = Translation{codePage, language};
    }
    return result;
}

int DIVersionInfo::IsRegularFile(const char* const path) {
    std::wstring file;
    return path && IsRegular(path, file);
}
