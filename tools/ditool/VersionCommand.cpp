// ditool version: the version resource of a module file as DIVersionInfo
// reads it: versions, flags, target system, type, translations and the
// standard items of each string table.
#include "Tool.h"

#include "di/DIVersionInfo.h"

#include "System.h"

#include <memory>

namespace ditool {

namespace {

std::string VersionText(const DIVersionInfo::Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.release) + "." + std::to_string(v.build);
}

/// Names of the bits (or the whole value) a table lists, joined by " | ".
struct Name {
    unsigned long value;
    const char* name;
};

std::string FlagsText(unsigned long flags) {
    static const Name names[] = {{VS_FF_DEBUG, "VS_FF_DEBUG"},
                                 {VS_FF_PRERELEASE, "VS_FF_PRERELEASE"},
                                 {VS_FF_PATCHED, "VS_FF_PATCHED"},
                                 {VS_FF_PRIVATEBUILD, "VS_FF_PRIVATEBUILD"},
                                 {VS_FF_INFOINFERRED, "VS_FF_INFOINFERRED"},
                                 {VS_FF_SPECIALBUILD, "VS_FF_SPECIALBUILD"}};
    std::string text;
    unsigned long rest = flags;
    for (const Name& n : names)
        if (flags & n.value) {
            text += (text.empty() ? "" : " | ") + std::string(n.name);
            rest &= ~n.value;
        }
    if (rest)
        text += (text.empty() ? "" : " | ") + Hex8(rest);
    return Hex8(flags) + " (" + (text.empty() ? "none" : text) + ")";
}

std::string OneOf(unsigned long value, const Name* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (names[i].value == value)
            return names[i].name;
    return "unknown";
}

std::string OsText(unsigned long os) {
    static const Name systems[] = {{VOS_UNKNOWN, "VOS_UNKNOWN"}, {VOS_DOS, "VOS_DOS"},
                                   {VOS_OS216, "VOS_OS216"},     {VOS_OS232, "VOS_OS232"},
                                   {VOS_NT, "VOS_NT"},           {VOS_WINCE, "VOS_WINCE"}};
    static const Name windows[] = {{VOS__BASE, ""},
                                   {VOS__WINDOWS16, "_WINDOWS16"},
                                   {VOS__PM16, "_PM16"},
                                   {VOS__PM32, "_PM32"},
                                   {VOS__WINDOWS32, "_WINDOWS32"}};
    const std::string system = OneOf(os & 0xFFFF0000ul, systems, 6);
    const std::string window = OneOf(os & 0xFFFFul, windows, 5);
    if (system == "unknown" || window == "unknown")
        return Hex8(os);
    if (system == "VOS_UNKNOWN" && !window.empty())
        return Hex8(os) + " (VOS_" + window + ")"; // VOS__WINDOWS32 and the like
    return Hex8(os) + " (" + system + window + ")";
}

std::string TypeText(unsigned long type, unsigned long subtype) {
    static const Name types[] = {{VFT_UNKNOWN, "VFT_UNKNOWN"},
                                 {VFT_APP, "VFT_APP"},
                                 {VFT_DLL, "VFT_DLL"},
                                 {VFT_DRV, "VFT_DRV"},
                                 {VFT_FONT, "VFT_FONT"},
                                 {VFT_VXD, "VFT_VXD"},
                                 {VFT_STATIC_LIB, "VFT_STATIC_LIB"}};
    return std::to_string(type) + " (" + OneOf(type, types, 7) + "), subtype " +
           std::to_string(subtype);
}

std::string Hex4(unsigned long value) {
    return Hex8(value).substr(6);
}

std::string TranslationText(const DIVersionInfo::Translation& t) {
    static const Name languages[] = {
        {DIVersionInfo::neutral, "neutral"},       {DIVersionInfo::german, "German"},
        {DIVersionInfo::us_english, "US English"}, {DIVersionInfo::french, "French"},
        {DIVersionInfo::italian, "Italian"},       {DIVersionInfo::japanese, "Japanese"},
        {DIVersionInfo::uk_english, "UK English"}, {DIVersionInfo::spanish, "Spanish"}};
    static const Name pages[] = {
        {DIVersionInfo::ascii, "ASCII"},       {DIVersionInfo::shift_jis, "Shift JIS"},
        {DIVersionInfo::unicode, "Unicode"},   {DIVersionInfo::latin2, "Central European"},
        {DIVersionInfo::cyrillic, "Cyrillic"}, {DIVersionInfo::multilingual, "Western European"}};
    std::string text = "0x" + Hex4(t.language_id) + " 0x" + Hex4(t.code_page_id);
    const std::string language = OneOf(t.language_id, languages, 8);
    const std::string page = OneOf(t.code_page_id, pages, 6);
    return text + " (" +
           (language == "unknown" ? "language " + std::to_string(t.language_id) : language) + ", " +
           (page == "unknown" ? "code page " + std::to_string(t.code_page_id) : page) + ")";
}

int RunVersion(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {});
    parsed.ExpectOperands(0, 1, "FILE");
    const bool own = parsed.Operands().empty();
    const std::string file = own ? std::string() : parsed.Operands().front();
    if (!own && file.empty())
        Usage("the file name is empty");

    std::unique_ptr<DIVersionInfo> info;
    try {
        info.reset(new DIVersionInfo(own ? nullptr : file.c_str()));
    } catch (const DIVersionInfoE& e) {
        // A missing file is exit code 3; a file without a resource, or one
        // whose resource cannot be read, is refused (exit code 1).
        if (e.Reason() == DIVersionInfoE::file_not_found)
            Missing(e.Explanation());
        throw;
    }

    Line(out, 20, "file", own ? "(this program)" : Shown(file, "", file == "(this program)"));
    Line(out, 20, "file version", VersionText(info->FileVersion()));
    Line(out, 20, "product version", VersionText(info->ProductVersion()));
    Line(out, 20, "flags", FlagsText(info->Flags()));
    Line(out, 20, "os", OsText(info->OS()));
    Line(out, 20, "type", TypeText(info->Type(), info->Subtype()));
    nlohmann::json& json = Json();
    json = {{"file", own ? nlohmann::json() : nlohmann::json(file)},
            {"file_version", VersionText(info->FileVersion())},
            {"product_version", VersionText(info->ProductVersion())},
            {"flags", info->Flags()},
            {"os", info->OS()},
            {"type", info->Type()},
            {"subtype", info->Subtype()},
            {"translations", nlohmann::json::array()}};

    RWTValVector<DIVersionInfo::Translation> translations = info->Translations();
    if (translations.length() == 0) {
        Line(out, 20, "translations", "none");
        return 0;
    }
    static const char* const items[] = {"Comments",        "CompanyName",      "FileDescription",
                                        "FileVersion",     "InternalName",     "LegalCopyright",
                                        "LegalTrademarks", "OriginalFilename", "PrivateBuild",
                                        "ProductName",     "ProductVersion",   "SpecialBuild"};
    for (unsigned i = 0; i < translations.length(); ++i) {
        const DIVersionInfo::Translation& t = translations[i];
        Line(out, 20, "translation", TranslationText(t));
        nlohmann::json translation = {{"language", t.language_id},
                                      {"code_page", t.code_page_id},
                                      {"items", nlohmann::json::object()}};
        for (const char* item : items) {
            RWCString value;
            if (info->Read(item, value, static_cast<DIVersionInfo::language>(t.language_id),
                           static_cast<DIVersionInfo::code_page>(t.code_page_id))) {
                std::string label = "  ";
                label += item;
                Line(out, 20, label.c_str(), Shown(value.std()));
                translation["items"][item] = value.std();
            }
        }
        json["translations"].push_back(translation);
    }
    return 0;
}

} // namespace

extern const Command kVersionCommand = {
    "version", "the version resource of a program or library",
    "usage: ditool version [FILE]\n"
    "\n"
    "Reads the version resource of FILE (a program or DLL; a name without a\n"
    "path is also looked for on the search path), or of ditool itself without\n"
    "FILE, and prints the file and product versions, the flags, the target\n"
    "system, the file type, and for each declared translation the standard\n"
    "items of its string table that are present. A file name or item is\n"
    "shown as ditool reg shows texts: quoted and escaped when it is empty,\n"
    "begins or ends with a blank, begins with a quote, contains \" = \", a\n"
    "control character or a Unicode line break (\\u0085, \\u2028, \\u2029),\n"
    "so that each item is one line.\n" DITOOL_VERSION_SYSTEM_HELP,
    RunVersion};

} // namespace ditool
