#include "di/DIVersionInfo.h"

#include "di/DIProcess.h"

#include <windows.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The full path that SearchPathA finds for name on the standard search
// path, or name itself when it finds nothing.
RWCString Searched(const RWCString& name) {
    const DWORD size = SearchPathA(nullptr, name.data(), nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return name;
    std::string found(size, '\0');
    const DWORD n = SearchPathA(nullptr, name.data(), nullptr, size, &found[0], nullptr);
    if (n == 0 || n >= size)
        return name; // the file went away or moved between the two calls
    found.resize(n);
    return RWCString(std::move(found));
}

// The full path of the running program's executable.
RWCString OwnExecutable() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return RWCString();
        if (n < path.size()) {
            path.resize(n);
            return RWCString(std::move(path));
        }
        path.resize(path.size() * 2); // cut short: try a bigger buffer
    }
}

DIVersionInfo::Version MakeVersion(DWORD most, DWORD least) {
    return {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
}

} // namespace

DIVersionInfo::DIVersionInfo(const char* const path) : fixed_(nullptr) {
    RWCString name;
    if (path) {
        name = path;
    } else {
        const DICommandLine line = DIProcess::CommandLine();
        name = line[0];
    }
    if (!IsRegularFile(name.data()))
        name = Searched(name);
    if (!path && !IsRegularFile(name.data())) {
        // Argument 0 often names no file: a program started as "tool"
        // without ".exe", or by a relative path after the current
        // directory changed. The running program's own file is meant.
        const RWCString own = OwnExecutable();
        if (!own.isNull())
            name = own;
    }
    if (!IsRegularFile(name.data()))
        throw DIVersionInfoE(DIVersionInfoE::file_not_found, __FILE__, __LINE__,
                             ("Unable to locate " + name).data());

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(name.data(), &handle);
    if (size == 0)
        throw DIVersionInfoE(DIVersionInfoE::no_version_info, __FILE__, __LINE__,
                             ("Cannot read version information from " + name).data());

    block_.reset(new unsigned char[size]);
    void* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(name.data(), handle, size, block_.get()) ||
        !VerQueryValueA(block_.get(), "\\", &fixed, &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        throw DIVersionInfoE(
            DIVersionInfoE::read_failed, __FILE__, __LINE__,
            ("Unable to read version information for the readable file, " + name).data());
    fixed_ = static_cast<const VS_FIXEDFILEINFO*>(fixed);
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
    const BOOL found = VerQueryValueA(block_.get(), query.c_str(), &text, &length);
    if (!found || !text)
        return 0;
    value = static_cast<const char*>(text);
    return found;
}

RWTValVector<DIVersionInfo::Translation> DIVersionInfo::Translations() const {
    void* pairs = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_.get(), "\\VarFileInfo\\Translation", &pairs, &length) || !pairs)
        return RWTValVector<Translation>();
    const unsigned count = length / 4;
    RWTValVector<Translation> result(count);
    const unsigned char* const bytes = static_cast<const unsigned char*>(pairs);
    for (unsigned i = 0; i < count; ++i) {
        WORD language, codePage;
        std::memcpy(&language, bytes + 4 * i, sizeof language);
        std::memcpy(&codePage, bytes + 4 * i + 2, sizeof codePage);
        result[i] = Translation{codePage, language};
    }
    return result;
}

int DIVersionInfo::IsRegularFile(const char* const path) {
    struct _stat status;
    return path && _stat(path, &status) == 0 && (status.st_mode & _S_IFREG) ? 1 : 0;
}
