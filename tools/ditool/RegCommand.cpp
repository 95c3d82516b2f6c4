// ditool reg: typed reads and writes of registry values through DIRegKey,
// value, key and tree deletion, key information, the enumeration of values
// and subkeys (one key or a whole tree), export to and import from the
// system's .reg files, and a watch of a key's changes.
#include "RegExchange.h"
#include "RegSystem.h"
#include "RegValueTypes.h"
#include "RegWatch.h"

#include "di/DIRegKeyInfo.h"

#include "Platform.h"
#include "System.h"

namespace ditool {

namespace {

/// DIRegKey with its handle within reach, for DIRegKeyInfo.
class HeldKey : public DIRegKey {
public:
    explicit HeldKey(const DIRegKey& key) : DIRegKey(key) {}
    static HKEY Of(const DIRegKey& key) { return HeldKey(key).Key(); }
};

/// A value as a line of list and tree, and as JSON.
nlohmann::json ValueLine(const Value& value, const std::string& indent, std::ostream& out) {
    ShownValue shown = Describe(value.type, value.bytes);
    out << indent << ValueName(value.name) << " = " << shown.text << '\n';
    shown.json["name"] = value.name;
    return shown.json;
}

nlohmann::json ListValues(DIRegKey& key, const std::string& indent, std::ostream& out) {
    nlohmann::json values = nlohmann::json::array();
    for (const Value& value : Values(key))
        values.push_back(ValueLine(value, indent, out));
    return values;
}

/// The deepest tree shown: a registry link can make a tree loop, and a tree
/// written by another program can be deeper than is sound to walk.
constexpr unsigned kMaxTreeDepth = 512;

/// The values and subkeys of key, which lies level levels below the key the
/// walk started at, and of every key below it, into out and json. A key
/// below that cannot be opened or read is shown with the reason, and the
/// walk goes on. False when a key lies deeper than kMaxTreeDepth: the walk
/// stops there, with what it reached written.
bool Tree(DIRegKey& key, unsigned level, const std::string& indent, std::ostream& out,
          nlohmann::json& json) {
    json["values"] = ListValues(key, indent, out);
    json["subkeys"] = nlohmann::json::array();
    const std::vector<std::string> names = Subkeys(key);
    if (!names.empty() && level == kMaxTreeDepth)
        return false;
    for (const std::string& name : names) {
        out << indent << SubkeyName(name) << '\n';
        json["subkeys"].push_back({{"name", name}});
        nlohmann::json& below = json["subkeys"].back();
        std::string failure;
        try {
            DIRegKey subkey(key, RWCString(name.c_str()), KEY_READ | View());
            if (!subkey)
                failure = TextOr(subkey.Explanation(), "no key");
            else if (!Tree(subkey, level + 1, indent + "  ", out, below))
                return false;
        } catch (const DIRegKeyE& e) {
            failure = TextOr(e.Explanation(), "the key cannot be opened");
        } catch (const SystemError& e) {
            failure = e.text;
        }
        if (!failure.empty()) {
            out << indent << "  (cannot read: " << failure << ")\n";
            below["error"] = failure;
        }
    }
    return true;
}

/// Gives up before a write whose root would not keep it.
void RefuseUnkeptWrites(const KeyPath& path) {
    const std::string unkept = UnkeptWrites(path);
    if (!unkept.empty())
        SystemFailure(unkept);
}

// ---- The actions -------------------------------------------------------------

int Get(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 3, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const std::string name = parsed.Operands().size() > 2 ? parsed.Operands()[2] : "";
    DIRegKey key = OpenKey(path, KEY_QUERY_VALUE);
    ShownValue shown = ReadValue(key, name, path, TypeFlag(parsed));
    out << shown.text << '\n';
    Json() = {{"key", path.text}, {"name", name}};
    Json().update(shown.json);
    return 0;
}

int Set(const Arguments& parsed, std::ostream& out) {
    const std::vector<std::string>& operands = parsed.Operands();
    parsed.ExpectOperands(3, ~0u, "key path, value name and value");
    const KeyPath path = ParseKeyPath(operands[1]);
    const std::string name = operands[2];
    const ValueType* type = TypeFlag(parsed);
    if (!type)
        Usage("give the value's type: --dword, --qword, --bool, --sz, --expand-sz, --multi-sz, "
              "--binary or --none");
    const std::vector<std::string> data(operands.begin() + 3, operands.end());
    if (data.size() < type->leastOperands)
        Usage("missing value");
    if (data.size() > type->mostOperands)
        Usage("unexpected argument '" + data[type->mostOperands] + "'");
    Parsed value;
    type->parse(data, value);

    RefuseUnkeptWrites(path);
    DIRegKey key = CreateKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!type->write(key, RWCString(name.c_str()), value))
        RegistryFailure(key);
    ShownValue shown = ReadValue(key, name, path, type);
    out << shown.text << '\n';
    Json() = {{"key", path.text}, {"name", name}};
    Json().update(shown.json);
    return 0;
}

int Delete(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 3, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const bool tree = parsed.Has("tree");
    RefuseUnkeptWrites(path);
    if (parsed.Operands().size() == 3) {
        if (tree)
            Usage("--tree deletes a key, not a value");
        const std::string name = parsed.Operands()[2];
        DIRegKey key = OpenKey(path, KEY_SET_VALUE);
        if (!key.DeleteValue(RWCString(name.c_str())))
            ValueFailure(key, name, path);
        out << "deleted value " << ValueName(name) << " of " << Shown(path.text) << '\n';
        Json() = {{"deleted", "value"}, {"key", path.text}, {"name", name}};
        return 0;
    }
    std::string last;
    const KeyPath parentPath = path.Parent(last);
    DIRegKey parent = OpenKey(parentPath, KEY_READ);
    if (!tree) {
        // Without --tree only a key without subkeys goes; say so before trying.
        DIRegKey victim = OpenKey(path, KEY_READ);
        const DIRegKeyInfo info(HeldKey::Of(victim));
        if (info.Subkeys() > 0)
            SystemFailure("key " + path.text + " has subkeys: delete them first, or give --tree");
    }
    RWCString failed;
    long status = 0;
    if (!parent.DeleteTree(RWCString(last.c_str()), View(), failed, status)) {
        if (failed.std() == last && parent.ErrorState() == DIRegKey::state_missing)
            Missing("no key " + path.text);
        SystemFailure("cannot delete " + parentPath.text + "\\" + failed.std() + ": " +
                      TextOr(parent.Explanation(), "the registry failed") + " (error " +
                      std::to_string(status) + ")");
    }
    out << "deleted key " << Shown(path.text) << (tree ? " and every key below it" : "") << '\n';
    Json() = {{"deleted", tree ? "tree" : "key"}, {"key", path.text}};
    return 0;
}

int List(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    DIRegKey key = OpenKey(path, KEY_READ);
    const DIRegKeyInfo info(HeldKey::Of(key));
    if (!info)
        SystemFailure(TextOr(info.Explanation(), "the key cannot be queried"));
    const std::string time = TimeText(info.LastWriteTime());
    out << Shown(path.text) << '\n';
    out << "class: " << (info.Class().isNull() ? "(none)" : Shown(info.Class().std())) << '\n';
    out << "last written: " << time << '\n';
    out << "subkeys: " << info.Subkeys() << " (longest name " << info.LongestSubkeyNameLength()
        << ", longest class " << info.LongestSubkeyClassLength() << ")\n";
    out << "values: " << info.Values() << " (longest name " << info.LongestValueNameLength()
        << ", longest data " << info.LongestDataLength() << " bytes)\n";
    nlohmann::json json = {
        {"key", path.text},
        {"class", info.Class().isNull() ? nlohmann::json() : nlohmann::json(info.Class().std())},
        {"last_written", time},
        {"subkey_count", info.Subkeys()},
        {"longest_subkey_name", info.LongestSubkeyNameLength()},
        {"longest_subkey_class", info.LongestSubkeyClassLength()},
        {"value_count", info.Values()},
        {"longest_value_name", info.LongestValueNameLength()},
        {"longest_data", info.LongestDataLength()}};
    json["values"] = ListValues(key, "  ", out);
    json["subkeys"] = nlohmann::json::array();
    for (const std::string& name : Subkeys(key)) {
        out << "  " << SubkeyName(name) << '\n';
        json["subkeys"].push_back(name);
    }
    Json() = json;
    return 0;
}

int TreeCommand(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    DIRegKey key = OpenKey(path, KEY_READ);
    out << Shown(path.text) << '\n';
    Json() = {{"key", path.text}};
    if (!Tree(key, 0, "  ", out, Json()))
        return FailureAfterOutput(
            "reg", path.text + " has keys more than " + std::to_string(kMaxTreeDepth) +
                       " levels below it (a registry link may make it loop): shown down to there");
    return 0;
}

const char kActions[] = "get, set, delete, list, tree, export, import or watch";

int RunReg(const std::vector<std::string>& args, std::ostream& out) {
    std::vector<OptionDef> options;
    for (const ValueType* type = ValueTypesBegin(); type != ValueTypesEnd(); ++type)
        options.push_back({type->flag, false});
    options.push_back({"view", true});
    options.push_back({"tree", false});
    options.push_back({"as", true});
    options.push_back({"skip-unreadable", false});
    options.push_back({"timeout", true});
    options.push_back({"count", true});
    const Arguments parsed(args, options);
    parsed.ExpectOperands(1, ~0u, (std::string("action (") + kActions + ")").c_str());
    const std::string action = parsed.Operands().front();
    if (action != "get" && action != "set" && TypeFlag(parsed))
        Usage("a type is given with get and set only");
    if (action != "delete" && action != "watch" && parsed.Has("tree"))
        Usage("--tree is given with delete and watch only");
    if (action != "watch" && (parsed.Has("timeout") || parsed.Has("count")))
        Usage("--timeout and --count are given with watch only");
    if (action != "export" && action != "import" && parsed.Has("as"))
        Usage("--as is given with export and import only");
    if (action != "export" && parsed.Has("skip-unreadable"))
        Usage("--skip-unreadable is given with export only");
    if (parsed.Has("view"))
        SetView(parsed.Value("view"));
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
    if (action == "export")
        return Export(parsed, out);
    if (action == "import")
        return Import(parsed, out);
    if (action == "watch")
        return Watch(parsed, out);
    Usage("unknown action '" + action + "' (" + kActions + ")");
}

} // namespace

extern const Command kRegCommand = {
    "reg", "registry values read, written and deleted; keys listed, exported, imported",
    "usage: ditool reg get KEY [NAME] [--dword|--qword|--bool|--sz|--expand-sz|--multi-sz|--binary|"
    "--none]\n"
    "       ditool reg set KEY NAME VALUE --dword|--qword|--bool|--sz|--expand-sz|--binary\n"
    "       ditool reg set KEY NAME [ITEM...] --multi-sz\n"
    "       ditool reg set KEY NAME [HEX] --none\n"
    "       ditool reg delete KEY [NAME]\n"
    "       ditool reg delete --tree KEY\n"
    "       ditool reg list KEY\n"
    "       ditool reg tree KEY\n"
    "       ditool reg export KEY FILE [--as KEY2] [--skip-unreadable]\n"
    "       ditool reg import FILE [--as KEY2]\n"
    "       ditool reg watch KEY [--tree] [--timeout MS] [--count N]\n"
    "       every action also takes --view 32|64 and --json\n"
    "\n"
    "KEY is a root (HKCR, HKCC, HKCU, HKDD, HKLM, HKU or the HKEY_ names) and\n"
    "a path below it, such as HKCU\\Software\\Widget; NAME \"\" or none is the\n"
    "key's default value. --view 32 or 64 works in that registry view\n"
    "(KEY_WOW64_32KEY, KEY_WOW64_64KEY) whatever ditool's own.\n"
    "\n"
    "get      prints the value's type and data, read by its stored type or as\n"
    "         the type given (--bool reads a 1 to 4 byte REG_BINARY as true or\n"
    "         false; --binary shows the bytes of any type)\n"
    "set      creates the key when needed, writes the value as the given type\n"
    "         (--dword, --qword: decimal or 0x hexadecimal; --bool: true, false,\n"
    "         yes, no, on, off, 1 or 0, stored as 4 bytes of REG_BINARY;\n"
    "         --binary, --none: hexadecimal digit pairs) and prints it as read back\n"
    "delete   deletes the value NAME, or without NAME the key (which must have\n"
    "         no subkeys); with --tree the key and every key below it (a\n"
    "         registry link is deleted itself, never followed)\n"
    "list     the key's information, its values and its subkeys\n"
    "tree     the values and subkeys of the key and of every key below it,\n"
    "         down to 512 levels: a deeper tree (or one that loops through a\n"
    "         registry link) is shown down to there and ends with exit code 1\n"
    "export   writes the key's tree to FILE as the system's .reg file\n"
    "         (\"Windows Registry Editor Version 5.00\", UTF-16LE), its keys named\n"
    "         as below KEY2 with --as. A key below KEY that cannot be opened or\n"
    "         read is named with the system's code, one the format cannot carry\n"
    "         (a name holding a line break) is named too, and FILE is not written\n"
    "         (exit code 1). With --skip-unreadable a key that cannot be read is\n"
    "         left out with every key below it and named on stderr, and FILE\n"
    "         holds the rest (exit code 1)\n"
    "import   reads a .reg file (also REGEDIT4, in the system's ANSI code page)\n"
    "         and writes what it says; with --as, the file's first key and those\n"
    "         below it go to KEY2 instead. The whole file is checked first: a\n"
    "         malformed one, or one holding what the registry refuses (a key name\n"
    "         over 255 characters, a value name over 16,383, a key more than 512\n"
    "         levels deep), is refused with its line and changes nothing. A\n"
    "         failure only the system reports (access denied) is named with its\n"
    "         line, key and code, and what the import had changed is undone:\n"
    "         values get their old type and data back (or go again), keys it made\n"
    "         go, and a deleted tree comes back with its keys, class texts and\n"
    "         values (a key below a volatile key comes back volatile; security and\n"
    "         registry links inside it do not come back: the error names a link).\n"
    "         When undoing fails too, the error names each key or value left as\n"
    "         the import changed it.\n"
    "watch    prints a line \"change N: KEY\" (with --json a JSON document on\n"
    "         one line) for each change of the key's values, subkeys, attributes\n"
    "         or security (of every key below it with --tree), as it happens;\n"
    "         changes made close together may make one line. It ends with exit\n"
    "         code 0 after MS milliseconds (--timeout) or the N-th change\n"
    "         (--count), and with exit code 3 when the key does not exist or is\n"
    "         deleted while watched\n"
    "\n" DITOOL_REG_SYSTEM_HELP
    "In the text form a name or text is quoted, with \\\\, \\\", \\n, \\r, \\t and\n"
    "\\xHH escapes, when it is empty, begins or ends with a blank, begins with\n"
    "a quote, contains \" = \", a control character or a Unicode line break\n"
    "(shown as \\u0085, \\u2028, \\u2029); a value name also when it is\n"
    "\"(default)\" or ends with a backslash, a list item when it holds [ or ]\n"
    "(an empty item is []). A REG_MULTI_SZ shows every item of its data, empty\n"
    "ones inside the list too.\n",
    RunReg};

} // namespace ditool
