#include "di/DIVersionInfo.h"

#include "di/DIProcess.h"
#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"
#include "internal/LongPath.h"
#include "internal/SystemText.h"
#include "internal/ResourceDirectory.h"
#include "internal/VersionBlock.h"
#include "internal/VersionBlockCopy.h"
#include "internal/Win32Handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace win32 = di::detail::win32;
using di::detail::GrowBuffer;
using di::detail::GrowToFit;

namespace {

// The file's first version resource (RT_VERSION, 16, the one the system
// reads) as the loader maps it: its bytes and true size, valid while module
// lives. No module when the file does not load as data (a 16-bit module
// does not); no bytes when it has no such resource, or when its resource
// cannot be read whole from the mapping (then unreadable).
struct MappedResource {
    di::detail::OwnedModule module;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    bool unreadable = false;
};

// How many bytes from base, the start of a mapped image, can be read: the
// committed, readable pages of its mapping that follow one another from
// there.
std::size_t ReadableSpan(const unsigned char* base) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    std::size_t span = 0;
    MEMORY_BASIC_INFORMATION region;
    while (VirtualQuery(base + span, &region, sizeof region) == sizeof region &&
           region.AllocationBase == base && region.State == MEM_COMMIT &&
           (region.Protect & readable) && !(region.Protect & PAGE_GUARD) && region.RegionSize > 0)
        span = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize - base;
    return span;
}

MappedResource MapResource(const std::wstring& file) {
    MappedResource mapped;
    mapped.module.Reset(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!mapped.module)
        return mapped;
    // The module handle of an image mapped as a resource carries tag bits.
    const HMODULE module = mapped.module.Get();
    const auto* const base = reinterpret_cast<const unsigned char*>(
        reinterpret_cast<std::uintptr_t>(module) & ~static_cast<std::uintptr_t>(3));

    // The directory is walked inside the readable image before the system
    // walks it, and the resource the system chooses must be a data entry
    // that the walk reached, with its data inside the image: nothing else
    // is read.
    std::vector<di::detail::ResourceData> entries;
    const di::detail::ResourceWalk walk = di::detail::FindResourceData(
        base, ReadableSpan(base), di::detail::kVersionResourceType, VS_VERSION_INFO, entries);
    if (walk != di::detail::ResourceWalk::found) {
        mapped.unreadable = walk == di::detail::ResourceWalk::broken;
        return mapped;
    }
    const HRSRC resource =
        FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    if (!resource)
        return mapped;
    const auto* const chosen = reinterpret_cast<const unsigned char*>(resource);
    const di::detail::ResourceData* data = nullptr;
    for (const di::detail::ResourceData& entry : entries)
        if (chosen == base + entry.entry)
            data = &entry;
    const HGLOBAL loaded = data && data->inside ? LoadResource(module, resource) : nullptr;
    const void* const bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || bytes != base + data->rva || SizeofResource(module, resource) != data->size) {
        mapped.unreadable = true;
        return mapped;
    }
    mapped.bytes = base + data->rva;
    mapped.size = data->size;
    return mapped;
}

} // namespace

struct DIVersionInfo::Block {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
    di::detail::VersionBlockLayout layout;
    const VS_FIXEDFILEINFO* fixed = nullptr;

    /// The version resource of the file name (its wide form file), read from
    /// mapped (the file mapped as data) or, when the file did not map, by
    /// the system; checked; throws DIVersionInfoE naming name when there is
    /// none or it cannot be read whole.
    static std::unique_ptr<Block> Load(const RWCString& name, const std::wstring& file,
                                       const MappedResource& mapped);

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
            return n == 0          ? win32::kFileNotFound
                   : n >= capacity ? win32::kMoreData
                                   : win32::kSuccess;
        },
        size);
    return status == win32::kSuccess ? RWCString(buffer.Data(), static_cast<unsigned>(size)) : name;
}

// The full path of the running program's executable, or the empty string.
// Read in UTF-16 and converted: the ANSI call may stop before a character
// that does not fit and report a shorter path as whole.
RWCString OwnExecutable() {
    std::wstring wide;
    RWCString path;
    if (!di::detail::ProgramFileWide(wide) ||
        !di::detail::AnsiFromWide(wide.c_str(), wide.size(), path))
        return RWCString();
    return path;
}

// 1 when file (a wide path) names a regular file: one whose attributes the
// file system reports, without FILE_ATTRIBUTE_DIRECTORY or
// FILE_ATTRIBUTE_DEVICE. Devices (NUL, CON, COM1, ...) answer this query
// with no attributes at all. One query, no handle: it costs a fraction of
// opening the file.
int IsRegular(const std::wstring& file) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
                   !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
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

// True for a path the system takes as it is: a drive and a separator, or
// two separators (a share, or a \\?\ or \\.\ prefix).
bool IsFullPath(const char* path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    return drive || (separator(path[0]) && separator(path[1]));
}

DIVersionInfo::Version MakeVersion(DWORD most, DWORD least) {
    return {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
}

} // namespace

std::unique_ptr<DIVersionInfo::Block> DIVersionInfo::Block::Load(const RWCString& name,
                                                                 const std::wstring& file,
                                                                 const MappedResource& mapped) {
    const auto unreadable = [&name] {
        return DIVersionInfoE(
            DIVersionInfoE::read_failed, __FILE__, __LINE__,
            ("Unable to read version information for the readable file, " + name).data());
    };
    const auto none = [&name] {
        return DIVersionInfoE(DIVersionInfoE::no_version_info, __FILE__, __LINE__,
                              ("Cannot read version information from " + name).data());
    };
    std::unique_ptr<Block> block(new Block);
    di::detail::VersionBlockLayout& layout = block->layout;

    // The file mapped once: the resource, found whole inside the mapped
    // image, is copied from the mapping as the system's own read copies it
    // (internal/VersionBlockCopy.h), and its structure checked against its
    // true size there.
    if (mapped.module) {
        if (mapped.unreadable)
            throw unreadable();
        if (!mapped.size)
            throw none();
        di::detail::VersionBlockCopy copy;
        if (!di::detail::CopyVersionBlock(mapped.bytes, mapped.size, copy))
            throw unreadable();
        block->data = std::move(copy.data);
        block->size = copy.size;
        layout = std::move(copy.layout);
    } else {
        // Not a module the loader maps (a 16-bit one): the system reads the
        // file itself, and the true size is not known. A wide block must
        // then leave room for the conversion of texts behind it.
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        if (size == 0)
            throw none();
        block->data.reset(new unsigned char[size]());
        block->size = size;
        if (!GetFileVersionInfoW(file.c_str(), handle, size, block->data.get()))
            throw unreadable();
        if (!di::detail::CheckVersionBlock(block->data.get(), size, size, layout) ||
            (layout.wide && 2 * layout.length + 4 > size))
            throw unreadable();
    }

    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block->data.get(), "\\", &fixed, &length) ||
        fixed != block->data.get() + layout.fixedOffset || length < sizeof(VS_FIXEDFILEINFO))
        throw unreadable();
    block->fixed = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return block;
}

DIVersionInfo::DIVersionInfo(const char* const path) : fixed_(nullptr) {
    // A full path that maps as a module names a regular file (the loader
    // maps no directory or device, and searches nothing for a full path):
    // the file is found and read in one mapping.
    std::wstring file;
    MappedResource mapped;
    if (path && IsFullPath(path) && di::detail::LongPath(path, file))
        mapped = MapResource(file);
    RWCString name;
    if (mapped.module) {
        name = path;
    } else {
        name = FindModule(path, file);
        mapped = MapResource(file);
    }
    block_ = Block::Load(name, file, mapped);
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
