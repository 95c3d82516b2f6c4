// Version resources for the C interface over DIVersionInfo.
#include "capi/CApiHandles.h"

#include "di/DIVersionInfo.h"

#include <memory>

using namespace di::capi;

namespace {

void Copy(const DIVersionInfo::Version& from, uint16_t* to) {
    to[0] = from.major;
    to[1] = from.minor;
    to[2] = from.release;
    to[3] = from.build;
}

// The body of a call on version, given its reader.
template <class Body> di_status OnVersion(di_version version, Body&& body) noexcept {
    return RunOn<std::unique_ptr<DIVersionInfo>>(
        version, Kind::version,
        [&](const std::unique_ptr<DIVersionInfo>& held) -> di_status { return body(*held); });
}

} // namespace

extern "C" {

di_status DI_CALL di_version_open(const char* path, di_version* version) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(version, "version"); s != DI_OK)
            return s;
        if (di_status s = RequireText(path, "The module path", true); s != DI_OK)
            return s;
        auto info = std::make_unique<DIVersionInfo>(path);
        return MakeHandle<std::unique_ptr<DIVersionInfo>>(Kind::version, version, std::move(info));
    });
}

di_status DI_CALL di_version_close(di_version version) {
    return Close(version, Kind::version);
}

di_status DI_CALL di_version_fixed_get(di_version version, di_version_fixed* fixed) {
    return OnVersion(version, [&](DIVersionInfo& info) -> di_status {
        if (di_status s = RequirePointer(fixed, "fixed"); s != DI_OK)
            return s;
        di_version_fixed result;
        Copy(info.FileVersion(), result.file);
        Copy(info.ProductVersion(), result.product);
        result.flags = static_cast<uint32_t>(info.Flags());
        result.os = static_cast<uint32_t>(info.OS());
        result.type = static_cast<uint32_t>(info.Type());
        result.subtype = static_cast<uint32_t>(info.Subtype());
        *fixed = result;
        return DI_OK;
    });
}

di_status DI_CALL di_version_item(di_version version, const char* name, uint32_t language,
                                  uint32_t code_page, char* buffer, size_t size, size_t* needed) {
    return OnVersion(version, [&](DIVersionInfo& info) -> di_status {
        if (di_status s = RequireText(name, "The item name"); s != DI_OK)
            return s;
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        RWCString value;
        if (!info.Read(RWCString(name), value, static_cast<DIVersionInfo::language>(language),
                       static_cast<DIVersionInfo::code_page>(code_page)))
            return Fail(DI_E_NOT_FOUND, std::string("The version resource has no item ") + name);
        return PutText(value.data(), value.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_version_translation(di_version version, uint32_t index, uint32_t* language,
                                         uint32_t* code_page) {
    return OnVersion(version, [&](DIVersionInfo& info) -> di_status {
        if (di_status s = RequirePointer(language, "language"); s != DI_OK)
            return s;
        if (di_status s = RequirePointer(code_page, "code_page"); s != DI_OK)
            return s;
        const RWTValVector<DIVersionInfo::Translation> all = info.Translations();
        if (index >= all.length())
            return Fail(DI_E_NO_MORE_ITEMS, "No more translations");
        *language = all[index].language_id;
        *code_page = all[index].code_page_id;
        return DI_OK;
    });
}

} // extern "C"
