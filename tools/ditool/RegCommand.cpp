// ditool reg: typed reads and writes of registry values through DIRegKey,
// value and key deletion, key information and the enumeration of values and
// subkeys, one key or a whole tree.
#include "Tool.h"

#include "di/DIProcess.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyInfo.h"

#include "internal/GrowToFit.h"
#include "internal/Win32Status.h"

#include <windows.h>

#include <cstdio>

namespace ditool {

namespace {

namespace win32 = di::detail::win32;

/// DIRegKey with its handle within reach, for DIRegKeyInfo.
class HeldKey : public DIRegKey {
public:
    explicit HeldKey(const DIRegKey& key) : DIRegKey(key) {}
    static HKEY Of(const DIRegKey& key) { return HeldKey(key).Key(); }
};

// ---- Key paths -------------------------------------------------------------

struct Root {
    const char* longName;
    const char* shortName;
    const DIRegKey& (*key)();
};

const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", &DIRegKey::Classes},
    {"HKEY_CURRENT_CONFIG", "HKCC", &DIRegKey::CurrentConfig},
    {"HKEY_CURRENT_USER", "HKCU", &DIRegKey::CurrentUser},
    {"HKEY_DYN_DATA", "HKDD", &DIRegKey::DynamicData},
    {"HKEY_LOCAL_MACHINE", "HKLM", &DIRegKey::LocalMachine},
    {"HKEY_USERS", "HKU", &DIRegKey::Users},
};

/// A key path such as HKCU\Software\Widget: a root and the subkey below it.
struct KeyPath {
    std::string text;   ///< as given
    const Root* root;   ///< the root it starts at
    std::string subkey; ///< below the root; empty for the root itself

    /// The path of the parent key and the last name; bad input for a root.
    KeyPath Parent(std::string& last) const {
        if (subkey.empty())
            Usage("a root key cannot be deleted");
        KeyPath parent = *this;
        const std::size_t slash = subkey.rfind('\\');
        last = slash == std::string::npos ? subkey : subkey.substr(slash + 1);
        parent.subkey = slash == std::string::npos ? std::string() : subkey.substr(0, slash);
        parent.text = text.substr(0, text.size() - last.size() - 1);
        return parent;
    }
};

bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return i == a.size() && !b[i];
}

/// The longest key name the registry takes, in characters (UTF-16 units).
constexpr std::size_t kMaxKeyNameLength = 255;

/// The number of UTF-16 units text takes in the ANSI code page.
std::size_t Utf16Length(const std::string& text) {
    if (text.empty())
        return 0;
    const int units =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    return units > 0 ? static_cast<std::size_t>(units) : text.size();
}

/// The beginning of text, at most bytes long, never ending inside a character.
std::string Head(const std::string& text, std::size_t bytes) {
    const char* const begin = text.c_str();
    const char* end = begin;
    while (*end) {
        const char* const next = CharNextA(end);
        if (next == end || static_cast<std::size_t>(next - begin) > bytes)
            break;
        end = next;
    }
    return std::string(begin, end);
}

KeyPath ParseKeyPath(const std::string& text) {
    const std::size_t slash = text.find('\\');
    const std::string rootName = text.substr(0, slash);
    KeyPath path{text, nullptr, std::string()};
    for (const Root& root : kRoots)
        if (SameIgnoringCase(rootName, root.longName) || SameIgnoringCase(rootName, root.shortName))
            path.root = &root;
    if (!path.root)
        Usage("'" + text +
              "' is not a key path: it must begin with HKCR, HKCC, HKCU, HKDD, HKLM or HKU "
              "and a backslash");
    if (slash != std::string::npos) {
        path.subkey = text.substr(slash + 1);
        if (path.subkey.empty() || path.subkey.front() == '\\' || path.subkey.back() == '\\' ||
            path.subkey.find("\\\\") != std::string::npos)
            Usage("'" + text + "' is not a key path: it has an empty key name");
        // The registry takes key names of up to 255 characters, counted in
        // UTF-16 units (a name in a multi-byte code page takes more bytes).
        for (std::size_t start = 0; start < path.subkey.size();) {
            std::size_t end = path.subkey.find('\\', start);
            if (end == std::string::npos)
                end = path.subkey.size();
            if (Utf16Length(path.subkey.substr(start, end - start)) > kMaxKeyNameLength)
                Usage("'" + Head(text, 40) +
                      "...' is not a key path: a key name is longer than 255 characters");
            start = end + 1;
        }
    }
    return path;
}

/// Opens the key with the access mask; a missing key is bad input.
DIRegKey OpenKey(const KeyPath& path, int access) {
    const DIRegKey& root = path.root->key();
    if (path.subkey.empty())
        return root;
    try {
        DIRegKey key(root, RWCString(path.subkey.c_str()), access);
        if (!key)
            SystemFailure("cannot open " + path.text + ": " + TextOr(key.Explanation(), "no key"));
        return key;
    } catch (const DIRegKeyE& e) {
        if (e.Reason() == DIRegKeyE::invalid_subkey_name)
            Usage("no key " + path.text);
        throw;
    }
}

/// Creates the key (and those above it) or opens it when it exists.
DIRegKey CreateKey(const KeyPath& path, int access) {
    const DIRegKey& root = path.root->key();
    if (path.subkey.empty())
        return root;
    try {
        DIRegKey key(root, RWCString(path.subkey.c_str()), access, RWCString(), nullptr);
        if (!key)
            SystemFailure("cannot create " + path.text + ": " +
                          TextOr(key.Explanation(), "no key"));
        return key;
    } catch (const DIRegKeyE& e) {
        if (e.Reason() == DIRegKeyE::invalid_subkey_name)
            Usage("cannot create key " + path.text + ": " +
                  TextOr(e.Explanation(), "invalid subkey name"));
        throw;
    }
}

/// Gives up with the key's own text for what failed.
[[noreturn]] void RegistryFailure(const DIRegKey& key) {
    SystemFailure(TextOr(key.Explanation(), "the registry failed"));
}

/// Gives up after a failed value operation: no such value is bad input,
/// anything else a failure of the system with the key's own text.
[[noreturn]] void ValueFailure(const DIRegKey& key, const std::string& name, const KeyPath& path) {
    if (key.ErrorState() == DIRegKey::state_missing)
        Usage("no value " + (name.empty() ? std::string("(default)") : "'" + name + "'") + " in " +
              path.text);
    RegistryFailure(key);
}

// ---- Value texts -----------------------------------------------------------

std::string TypeName(unsigned long type) {
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
        return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
        return "REG_LINK";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_QWORD:
        return "REG_QWORD";
    default:
        return "type " + std::to_string(type);
    }
}

std::string DwordText(unsigned long value) {
    return std::to_string(value) + " (" + Hex8(value) + ")";
}

std::string ExpandText(const std::string& stored) {
    const RWCString expanded = DIProcess::Expand(stored.c_str());
    if (expanded.std() == stored)
        return stored;
    return stored + " (expands to " + expanded.std() + ")";
}

std::string ItemsText(const RWTValOrderedVector<RWCString>& items) {
    if (items.isEmpty())
        return "(no items)";
    std::string text;
    for (unsigned i = 0; i < items.entries(); ++i)
        text += (i ? " [" : "[") + items[i].std() + "]";
    return text;
}

std::string BytesText(const std::string& bytes) {
    return bytes.empty() ? "(no bytes)" : FormatHex(bytes);
}

/// A value's type and data as enumeration hands them over.
std::string Describe(unsigned long type, std::string bytes) {
    const std::string name = TypeName(type);
    switch (type) {
    case REG_DWORD:
        if (bytes.size() == 4) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
            return name + " " +
                   DwordText(b[0] | b[1] << 8 | b[2] << 16 | (unsigned long)b[3] << 24);
        }
        break;
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return name + " " + (type == REG_SZ ? bytes : ExpandText(bytes));
    case REG_MULTI_SZ: {
        RWTValOrderedVector<RWCString> items;
        std::size_t at = 0;
        while (at < bytes.size() && bytes[at] != '\0') {
            const std::size_t end = bytes.find('\0', at);
            const std::string item = bytes.substr(at, end - at);
            items.append(RWCString(item.c_str(), static_cast<unsigned>(item.size())));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        return name + " " + ItemsText(items);
    }
    default:
        break;
    }
    return name + " " + BytesText(bytes);
}

std::string DisplayName(const std::string& name) {
    return name.empty() ? "(default)" : name;
}

// ---- Raw reads -------------------------------------------------------------

/// The status a read that failed returns to GrowToFit when its buffer was
/// not what failed: the key's error state says why.
constexpr long kReadFailed = -1;

/// One raw read (by name or by index) into a buffer that grows to fit:
/// read(data, size) is DIRegKey's raw read with size the buffer's size on
/// entry and the value's on return. False when it failed for another reason
/// than the size (the key's error state says which), or when the value would
/// not fit however often it was asked for (the state is then 1).
template <class Read> bool ReadGrowing(DIRegKey& key, Read&& read, std::string& bytes) {
    di::detail::GrowBuffer buffer;
    std::size_t size = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& length) -> long {
            unsigned long got = static_cast<unsigned long>(capacity);
            const int done = read(data, got);
            length = got;
            if (done)
                return win32::kSuccess;
            return key.ErrorState() == DIRegKey::state_size ? win32::kMoreData : kReadFailed;
        },
        size);
    if (status != win32::kSuccess)
        return false;
    bytes.assign(buffer.Data(), size);
    return true;
}

/// The raw bytes of value name, and its type.
std::string RawBytes(DIRegKey& key, const std::string& name, const KeyPath& path,
                     unsigned long& type) {
    const RWCString value(name.c_str());
    std::string bytes;
    if (ReadGrowing(
            key,
            [&](char* data, unsigned long& size) {
                return key.Read(value, data, size, type, DIRegKey::any_size);
            },
            bytes))
        return bytes;
    if (key.ErrorState() == DIRegKey::state_size)
        SystemFailure("value " + DisplayName(name) + " keeps changing while it is read");
    ValueFailure(key, name, path);
}

// ---- The value types ---------------------------------------------------------

/// What set parsed from its operands, for the type's write.
struct Parsed {
    unsigned long number = 0;
    bool truth = false;
    std::string text;
    RWTValOrderedVector<RWCString> items;
};

bool ParseBool(const std::string& text) {
    static const char* const yes[] = {"1", "TRUE", "YES", "ON"};
    static const char* const no[] = {"0", "FALSE", "NO", "OFF"};
    for (const char* word : yes)
        if (SameIgnoringCase(text, word))
            return true;
    for (const char* word : no)
        if (SameIgnoringCase(text, word))
            return false;
    Usage("'" + text + "' is not a truth value (true, false, yes, no, on, off, 1 or 0)");
}

/// A value type of get and set: its flag, the registry type set writes, what
/// a value must be to be read as it (for the message when it is not), how
/// set parses and writes it, and how get reads it with its typed read and
/// shows it. read returns false when the typed read refused the value.
struct ValueType {
    const char* flag;
    unsigned long type;
    bool byStoredType; ///< get without a flag reads a value of type this way
    bool takesItems;   ///< set takes any number of operands, else exactly one
    const char* wanted;
    void (*parse)(const std::vector<std::string>& operands, Parsed& parsed);
    int (*write)(DIRegKey& key, const RWCString& name, const Parsed& parsed);
    bool (*read)(DIRegKey& key, const RWCString& name, unsigned long stored,
                 const std::string& bytes, std::string& shown);
};

void ParseText(const std::vector<std::string>& operands, Parsed& parsed) {
    parsed.text = operands[0];
}

/// A text of either kind, shown with its expansion when it is REG_EXPAND_SZ.
bool ShowText(DIRegKey& key, const RWCString& name, unsigned long stored, const std::string&,
              std::string& shown) {
    RWCString text;
    if (!key.Read(name, text, DIRegKey::no_expand))
        return false;
    shown =
        TypeName(stored) + " " + (stored == REG_EXPAND_SZ ? ExpandText(text.std()) : text.std());
    return true;
}

const ValueType kValueTypes[] = {
    {"dword", REG_DWORD, true, false, "a REG_DWORD",
     [](const std::vector<std::string>& operands, Parsed& p) {
         p.number = ParseNumber(operands[0], "REG_DWORD");
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, p.number);
     },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        std::string& shown) {
         unsigned long number = 0;
         if (!key.Read(name, number))
             return false;
         shown = "REG_DWORD " + DwordText(number);
         return true;
     }},
    {"bool", REG_BINARY, false, false, "a REG_BINARY truth value of 1 to 4 bytes",
     [](const std::vector<std::string>& operands, Parsed& p) { p.truth = ParseBool(operands[0]); },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, p.truth ? 1 : 0);
     },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        std::string& shown) {
         int truth = 0;
         if (!key.Read(name, truth))
             return false;
         shown = std::string("REG_BINARY ") + (truth ? "true" : "false");
         return true;
     }},
    {"sz", REG_SZ, true, false, "a text", &ParseText,
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, RWCString(p.text.c_str()), 0);
     },
     &ShowText},
    {"expand-sz", REG_EXPAND_SZ, true, false, "a text", &ParseText,
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, RWCString(p.text.c_str()), 1);
     },
     &ShowText},
    {"multi-sz", REG_MULTI_SZ, true, true, "a REG_MULTI_SZ",
     [](const std::vector<std::string>& operands, Parsed& p) {
         for (const std::string& item : operands) {
             if (item.empty())
                 Usage("a REG_MULTI_SZ item cannot be empty (it would end the list)");
             p.items.append(RWCString(item.c_str()));
         }
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) { return key.Write(name, p.items); },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        std::string& shown) {
         RWTValOrderedVector<RWCString> items;
         if (!key.Read(name, items))
             return false;
         shown = "REG_MULTI_SZ " + ItemsText(items);
         return true;
     }},
    // the bytes of any type
    {"binary", REG_BINARY, false, false, nullptr,
     [](const std::vector<std::string>& operands, Parsed& p) { p.text = ParseHex(operands[0]); },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, p.text.data(), static_cast<unsigned long>(p.text.size()),
                          REG_BINARY);
     },
     [](DIRegKey&, const RWCString&, unsigned long stored, const std::string& bytes,
        std::string& shown) {
         shown = TypeName(stored) + " " + BytesText(bytes);
         return true;
     }},
};

/// The type given among the options, or null.
const ValueType* TypeFlag(const Arguments& parsed) {
    const ValueType* given = nullptr;
    for (const ValueType& type : kValueTypes) {
        if (!parsed.Has(type.flag))
            continue;
        if (given)
            Usage(std::string("give one type, not --") + given->flag + " and --" + type.flag);
        given = &type;
    }
    return given;
}

/// The type get reads a value of the stored type and size by, or null.
const ValueType* ByStoredType(unsigned long stored, std::size_t size) {
    if (stored == REG_DWORD && size != 4)
        return nullptr;
    for (const ValueType& type : kValueTypes)
        if (type.byStoredType && type.type == stored)
            return &type;
    return nullptr;
}

/// Value name read with the typed read of the given type (or else of its
/// stored type), as "TYPE text".
std::string ReadValue(DIRegKey& key, const std::string& name, const KeyPath& path,
                      const ValueType* as) {
    unsigned long stored = REG_NONE;
    const std::string bytes = RawBytes(key, name, path, stored);
    if (!as)
        as = ByStoredType(stored, bytes.size());
    if (!as)
        return Describe(stored, bytes);
    std::string shown;
    if (as->read(key, RWCString(name.c_str()), stored, bytes, shown))
        return shown;
    if (key.ErrorState() != DIRegKey::state_ok && key.ErrorState() != DIRegKey::state_size)
        ValueFailure(key, name, path);
    Usage("value " + DisplayName(name) + " is " + TypeName(stored) + ", " +
          std::to_string(bytes.size()) + " bytes, not " + as->wanted);
}

// ---- Enumeration -----------------------------------------------------------

struct Value {
    std::string name;
    unsigned long type;
    std::string bytes;
};

/// Every value of the key, in the registry's order.
std::vector<Value> Values(DIRegKey& key) {
    std::vector<Value> values;
    for (unsigned long index = 0;; ++index) {
        Value value{std::string(), REG_NONE, std::string()};
        RWCString name;
        if (!ReadGrowing(
                key,
                [&](char* data, unsigned long& size) {
                    return key.Read(index, name, data, size, value.type, DIRegKey::any_size);
                },
                value.bytes)) {
            if (key.ErrorState() == DIRegKey::state_missing)
                return values;
            RegistryFailure(key);
        }
        value.name = name.std();
        values.push_back(value);
    }
}

/// The names of every subkey of the key, in the registry's order.
std::vector<std::string> Subkeys(DIRegKey& key) {
    std::vector<std::string> names;
    for (unsigned long index = 0;; ++index) {
        RWCString name, className;
        FILETIME written;
        if (!key.Read(index, name, className, written)) {
            if (key.ErrorState() == DIRegKey::state_missing)
                return names;
            RegistryFailure(key);
        }
        names.push_back(name.std());
    }
}

std::string TimeText(const FILETIME& time) {
    SYSTEMTIME utc;
    if ((time.dwLowDateTime == 0 && time.dwHighDateTime == 0) || !FileTimeToSystemTime(&time, &utc))
        return "(unknown)";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth,
                  utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    return text;
}

void ListValues(DIRegKey& key, const std::string& indent, std::ostream& out) {
    for (const Value& value : Values(key))
        out << indent << DisplayName(value.name) << " = " << Describe(value.type, value.bytes)
            << '\n';
}

/// The deepest tree shown: a registry link can make a tree loop, and a tree
/// written by another program can be deeper than is sound to walk.
constexpr unsigned kMaxTreeDepth = 512;

/// The values and subkeys of key, which lies level levels below the key the
/// walk started at, and of every key below it. A key below that cannot be
/// opened or read is shown with the reason, and the walk goes on. False when
/// a key lies deeper than kMaxTreeDepth: the walk stops there, with what it
/// reached written.
bool Tree(DIRegKey& key, unsigned level, const std::string& indent, std::ostream& out) {
    ListValues(key, indent, out);
    const std::vector<std::string> names = Subkeys(key);
    if (!names.empty() && level == kMaxTreeDepth)
        return false;
    for (const std::string& name : names) {
        out << indent << name << "\\\n";
        std::string failure;
        try {
            DIRegKey subkey(key, RWCString(name.c_str()), KEY_READ);
            if (!subkey)
                failure = TextOr(subkey.Explanation(), "no key");
            else if (!Tree(subkey, level + 1, indent + "  ", out))
                return false;
        } catch (const DIRegKeyE& e) {
            failure = TextOr(e.Explanation(), "the key cannot be opened");
        } catch (const SystemError& e) {
            failure = e.text;
        }
        if (!failure.empty())
            out << indent << "  (cannot read: " << failure << ")\n";
    }
    return true;
}

// ---- The subcommands -------------------------------------------------------

int Get(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 3, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const std::string name = parsed.Operands().size() > 2 ? parsed.Operands()[2] : "";
    DIRegKey key = OpenKey(path, KEY_QUERY_VALUE);
    out << ReadValue(key, name, path, TypeFlag(parsed)) << '\n';
    return 0;
}

int Set(const Arguments& parsed, std::ostream& out) {
    const std::vector<std::string>& operands = parsed.Operands();
    parsed.ExpectOperands(3, ~0u, "key path, value name and value");
    const KeyPath path = ParseKeyPath(operands[1]);
    const std::string name = operands[2];
    const ValueType* type = TypeFlag(parsed);
    if (!type)
        Usage("give the value's type: --dword, --bool, --sz, --expand-sz, --multi-sz or --binary");
    if (!type->takesItems) {
        if (operands.size() < 4)
            Usage("missing value");
        parsed.ExpectOperands(4, 4, "value");
    }
    Parsed value;
    type->parse(std::vector<std::string>(operands.begin() + 3, operands.end()), value);

    DIRegKey key = CreateKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!type->write(key, RWCString(name.c_str()), value))
        RegistryFailure(key);
    out << ReadValue(key, name, path, type) << '\n';
    return 0;
}

int Delete(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 3, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    if (parsed.Operands().size() == 3) {
        const std::string name = parsed.Operands()[2];
        DIRegKey key = OpenKey(path, KEY_SET_VALUE);
        if (!key.DeleteValue(RWCString(name.c_str())))
            ValueFailure(key, name, path);
        out << "deleted value " << DisplayName(name) << " of " << path.text << '\n';
        return 0;
    }
    std::string last;
    const KeyPath parentPath = path.Parent(last);
    DIRegKey parent = OpenKey(parentPath, KEY_READ | KEY_WRITE);
    {
        // DeleteKey never deletes a key with subkeys; say so before trying.
        DIRegKey victim = OpenKey(path, KEY_READ);
        const DIRegKeyInfo info(HeldKey::Of(victim));
        if (info.Subkeys() > 0)
            Usage("key " + path.text + " has subkeys: delete them first");
    }
    if (!parent.DeleteKey(RWCString(last.c_str()))) {
        if (parent.ErrorState() == DIRegKey::state_missing)
            Usage("no key " + path.text);
        RegistryFailure(parent);
    }
    out << "deleted key " << path.text << '\n';
    return 0;
}

int List(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    DIRegKey key = OpenKey(path, KEY_READ);
    const DIRegKeyInfo info(HeldKey::Of(key));
    if (!info)
        SystemFailure(TextOr(info.Explanation(), "the key cannot be queried"));
    out << path.text << '\n';
    out << "class: " << (info.Class().isNull() ? RWCString("(none)") : info.Class()) << '\n';
    out << "last written: " << TimeText(info.LastWriteTime()) << '\n';
    out << "subkeys: " << info.Subkeys() << " (longest name " << info.LongestSubkeyNameLength()
        << ", longest class " << info.LongestSubkeyClassLength() << ")\n";
    out << "values: " << info.Values() << " (longest name " << info.LongestValueNameLength()
        << ", longest data " << info.LongestDataLength() << " bytes)\n";
    ListValues(key, "  ", out);
    for (const std::string& name : Subkeys(key))
        out << "  " << name << "\\\n";
    return 0;
}

int TreeCommand(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    DIRegKey key = OpenKey(path, KEY_READ);
    out << path.text << '\n';
    if (!Tree(key, 0, "  ", out))
        return FailureAfterOutput(
            "reg", path.text + " has keys more than " + std::to_string(kMaxTreeDepth) +
                       " levels below it (a registry link may make it loop): shown down to there");
    return 0;
}

int RunReg(const std::vector<std::string>& args, std::ostream& out) {
    std::vector<OptionDef> options;
    for (const ValueType& type : kValueTypes)
        options.push_back({type.flag, false});
    const Arguments parsed(args, options);
    parsed.ExpectOperands(1, ~0u, "action (get, set, delete, list or tree)");
    const std::string action = parsed.Operands().front();
    if (action != "get" && action != "set" && TypeFlag(parsed))
        Usage("a type is given with get and set only");
    if (action == "get")
        return Get(parsed, out);
    if (action == "set")
        return Set(parsed, out);
    if (action == "delete")
        return Delete(parsed, out);
    if (action == "list")
        return List(parsed, out);
    if (action == "tree")
        return TreeCommand(parsed, out);
    Usage("unknown action '" + action + "' (get, set, delete, list or tree)");
}

} // namespace

extern const Command kRegCommand = {
    "reg", "registry values read, written and deleted; keys listed",
    "usage: ditool reg get KEY [NAME] [--dword|--bool|--sz|--expand-sz|--multi-sz|--binary]\n"
    "       ditool reg set KEY NAME VALUE --dword|--bool|--sz|--expand-sz|--binary\n"
    "       ditool reg set KEY NAME [ITEM...] --multi-sz\n"
    "       ditool reg delete KEY [NAME]\n"
    "       ditool reg list KEY\n"
    "       ditool reg tree KEY\n"
    "\n"
    "KEY is a root (HKCR, HKCC, HKCU, HKDD, HKLM, HKU or the HKEY_ names) and\n"
    "a path below it, such as HKCU\\Software\\Widget; NAME \"\" or none is the\n"
    "key's default value.\n"
    "\n"
    "get      prints the value's type and data, read by its stored type or as\n"
    "         the type given (--bool reads a 1 to 4 byte REG_BINARY as true or\n"
    "         false; --binary shows the bytes of any type)\n"
    "set      creates the key when needed, writes the value as the given type\n"
    "         (--dword: decimal or 0x hexadecimal; --bool: true, false, yes, no,\n"
    "         on, off, 1 or 0, stored as 4 bytes; --binary: hexadecimal digit\n"
    "         pairs) and prints it as read back\n"
    "delete   deletes the value NAME, or without NAME the key (which must have\n"
    "         no subkeys)\n"
    "list     the key's information, its values and its subkeys\n"
    "tree     the values and subkeys of the key and of every key below it,\n"
    "         down to 512 levels: a deeper tree (or one that loops through a\n"
    "         registry link) is shown down to there and ends with exit code 1\n",
    RunReg};

} // namespace ditool
