// ditool reg: key paths, the registry view, opening and creating keys, and
// the reads every action shares (whole values, enumeration).
#include "Platform.h"
#include "Reg.h"
#include "System.h"

namespace ditool {

namespace {

// Splits key paths given as text into a root and a subkey, opens or creates keys by them, and
// reads values and subkey names whole. ParseKeyPath matches the root name against this table;
// OpenKey and CreateKey call the matched entry's function for the root key and add the shared view
// flag to the access asked for. SetView therefore has to run before the opens it is meant for. The
// failure helpers sort what a DIRegKey reports into missing things and system failures.
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", &DIRegKey::Classes},
    {"HKEY_CURRENT_CONFIG", "HKCC", &DIRegKey::CurrentConfig},
    {"HKEY_CURRENT_USER", "HKCU", &DIRegKey::CurrentUser},
    {"HKEY_DYN_DATA", "HKDD", &DIRegKey::DynamicData},
    {"HKEY_LOCAL_MACHINE", "HKLM", &DIRegKey::LocalMachine},
    {"HKEY_USERS", "HKU", &DIRegKey::Users},
};

/// The longest key name the registry takes, in characters (UTF-16 units).
constexpr std::size_t kMaxKeyNameLength = 255;

/// The beginning of text, at most bytes long, never ending inside a character.
std::string Head(const std::string& text, std::size_t bytes) {
    const char* const begin = text.c_str();
    const char* end = begin;
    while (*end) {
        const char* const next = NextCharacter(end);
        // Stops as well when NextCharacter makes no progress, which would otherwise loop for ever.
        if (next == end || static_cast<std::size_t>(next - begin) > bytes)
            break;
        end = next;
    }
    return std::string(begin, end);
}

// 0 adds no flag and leaves the choice of view to the system.
int view = 0;

} // namespace

KeyPath KeyPath::Parent(std::string& last) const {
    if (subkey.empty())
        Usage("a root key cannot be deleted");
    KeyPath parent = *this;
    const std::size_t slash = subkey.rfind('\\');
    last = slash == std::string::npos ? subkey : subkey.substr(slash + 1);
    parent.subkey = slash == std::string::npos ? std::string() : subkey.substr(0, slash);
    // text ends with the subkey, so cutting last and its backslash keeps the two in step:
    // HKCU\Software\Widget gives last Widget, text HKCU\Software and subkey Software.
    parent.text = text.substr(0, text.size() - last.size() - 1);
    return parent;
}

KeyPath KeyPath::Below(const std::string& name) const {
    KeyPath below = *this;
    below.text += "\\" + name;
    // Directly below a root the subkey gets no backslash, as a subkey may not begin with one.
    below.subkey += (subkey.empty() ? "" : "\\") + name;
    return below;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        // Only a is folded, and only in ASCII, so b has to be given in upper case.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    // Both must be used up, or HKC would match HKCU.
    return i == a.size() && !b[i];
}

KeyPath ParseKeyPath(const std::string& text) {
    const std::size_t slash = text.find('\\');
    // Without a backslash slash is npos, and the whole text is the root name.
    const std::string rootName = text.substr(0, slash);
    KeyPath path{text, nullptr, std::string()};
    for (const Root& root : kRoots)
        if (SameIgnoringCase(rootName, root.longName) || SameIgnoringCase(rootName, root.shortName))
            path.root = &root;
    // Relies on Usage not returning, as OpenKey and CreateKey use root without a test.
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

int View() {
    return view;
}

void SetView(const std::string& value) {
    if (value == "32")
        view = KEY_WOW64_32KEY;
    else if (value == "64")
        view = KEY_WOW64_64KEY;
    else
        Usage("'" + value + "' is not a registry view (32 or 64)");
}

DIRegKey OpenKey(const KeyPath& path, int access) {
    const DIRegKey& root = path.root->key();
    // A root is handed back as it is: neither access nor the view is applied to it.
    if (path.subkey.empty())
        return root;
    try {
        DIRegKey key(root, RWCString(path.subkey.c_str()), access | view);
        if (!key)
            SystemFailure("cannot open " + path.text + ": " + TextOr(key.Explanation(), "no key"));
        return key;
    } catch (const DIRegKeyE& e) {
        // A subkey that does not exist is told apart from other failures, which go on to the
        // caller unchanged.
        if (e.Reason() == DIRegKeyE::invalid_subkey_name)
            Missing("no key " + path.text);
        throw;
    }
}

DIRegKey CreateKey(const KeyPath& path, int access) {
    const DIRegKey& root = path.root->key();
    if (path.subkey.empty())
        return root;
    try {
        DIRegKey key(root, RWCString(path.subkey.c_str()), access | view, RWCString(), nullptr);
        if (!key)
            SystemFailure("cannot create " + path.text + ": " +
                          TextOr(key.Explanation(), "no key"));
        return key;
    } catch (const DIRegKeyE& e) {
        // The same reason that OpenKey reports as a missing key is bad usage here, since the key
        // was to be made.
        if (e.Reason() == DIRegKeyE::invalid_subkey_name)
            Usage("cannot create key " + path.text + ": " +
                  TextOr(e.Explanation(), "invalid subkey name"));
        throw;
    }
}

void RegistryFailure(const DIRegKey& key) {
    SystemFailure(TextOr(key.Explanation(), "the registry failed"));
}

void ValueFailure(const DIRegKey& key, const std::string& name, const KeyPath& path) {
    // Reads the state that the failed call left in key, so no other call on key may come between.
    if (key.ErrorState() == DIRegKey::state_missing)
        Missing("no value " + (name.empty() ? std::string("(default)") : "'" + name + "'") +
                " in " + path.text);
    RegistryFailure(key);
}

std::string RawBytes(DIRegKey& key, const std::string& name, const KeyPath& path,
                     unsigned long& type) {
    RWCString data;
    if (key.ReadData(RWCString(name.c_str()), data, type))
        return data.std();
    if (key.ErrorState() == DIRegKey::state_size)
        SystemFailure("value " + ValueName(name) + " keeps changing while it is read");
    // Relies on ValueFailure not returning; there is no value to give back here.
    ValueFailure(key, name, path);
}

std::vector<Value> Values(DIRegKey& key) {
    std::vector<Value> values;
    for (unsigned long index = 0;; ++index) {
        Value value{std::string(), REG_NONE, std::string()};
        RWCString name, data;
        if (!key.ReadData(index, name, data, value.type)) {
            // state_missing is the normal end of the enumeration: no value has this index. A key
            // without values gives an empty list. Other states are failures, so a list cut short
            // is not returned as if it were whole.
            if (key.ErrorState() == DIRegKey::state_missing)
                return values;
            RegistryFailure(key);
        }
        value.name = name.std();
        value.bytes = data.std();
        values.push_back(value);
    }
}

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
        // Bare names, not paths; KeyPath::Below makes a path of one. As the list is complete
        // before it is returned, a caller can delete subkeys without shifting the indexes read
        // here.
        names.push_back(name.std());
    }
}

} // namespace ditool
