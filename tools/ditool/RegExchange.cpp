// ditool reg export and import: a key's tree written to the system's .reg
// format, and a .reg file checked whole (syntax and everything the registry
// is sure to refuse), then written to the registry with an undo log, so that
// a failure only the system can report undoes what the import had done.
//
// DIRegKey opens the keys and reads the values; the writes, and a second
// look at what DIRegKey reported as a failure, are RegSystem.h's (on Windows
// the system's own calls on the key DIRegKey holds, since an error state
// keeps no system status and the messages name one).
#include "RegExchange.h"

#include "RegFile.h"
#include "RegSystem.h"
#include "System.h"

#include "di/DIRegKeyInfo.h"

#include <fstream>
#include <iostream>

namespace ditool {

namespace {

/// The deepest tree exported or imported: the registry's own limit.
constexpr unsigned kMaxDepth = 512;
/// The longest value name the registry takes, in UTF-16 units.
constexpr std::size_t kMaxValueNameLength = 16383;

/// DIRegKey with its handle within reach, for DIRegKeyInfo.
class HeldKey : public DIRegKey {
public:
    explicit HeldKey(const DIRegKey& key) : DIRegKey(key) {}
    static HKEY Of(const DIRegKey& key) { return HeldKey(key).Key(); }
};

/// A failure DIRegKey reported: the system's text and code when the system,
/// asked once more, gives a status (failure), else DIRegKey's text.
std::string WithStatus(const std::string& text, const std::string& failure) {
    return failure.empty() ? text : failure;
}

/// The path with its root's long name, as .reg files name keys.
std::string LongPath(const KeyPath& path) {
    // A root by itself gets no backslash: HKCU gives HKEY_CURRENT_USER, and HKCU\Software gives
    // HKEY_CURRENT_USER\Software.
    return std::string(path.root->longName) + (path.subkey.empty() ? "" : "\\" + path.subkey);
}

/// The number of key names in path's subkey.
std::size_t LevelCount(const KeyPath& path) {
    std::size_t levels = path.subkey.empty() ? 0 : 1;
    for (char c : path.subkey)
        levels += c == '\\' ? 1 : 0;
    return levels;
}

/// The key path as --as renames it: a path at or below from becomes the same
/// path at or below to; false for a path outside from.
bool Renamed(const std::string& path, const std::string& from, const std::string& to,
             std::string& renamed) {
    if (path.size() < from.size())
        return false;
    // Case is ignored for ASCII letters alone; bytes of other characters must match exactly.
    for (std::size_t i = 0; i < from.size(); ++i) {
        char a = path[i], b = from[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    // The match must end at a key boundary, or a from of HKEY_CURRENT_USER\Soft would also take in
    // HKEY_CURRENT_USER\Software.
    if (path.size() > from.size() && path[from.size()] != '\\')
        return false;
    // With from HKEY_CURRENT_USER\A and to HKCU\B, the path HKEY_CURRENT_USER\A\C becomes
    // HKCU\B\C; the part below from keeps its case.
    renamed = to + path.substr(from.size());
    return true;
}

// ---- Reading a tree -------------------------------------------------------------------------

/// One key of a tree as read: its path below the tree's top ("" for the
/// top itself), its class text and its values.
struct ReadKey {
    std::string below;
    std::string className;
    std::vector<Value> values;
    bool link = false; ///< a registry link, not followed (only with TreeRead::links)
};

/// A tree as read, parents before their subkeys. With skipUnreadable a key
/// below the top that cannot be opened or read is left out (with every key
/// below it) and named in skipped; without it, it stops the read.
struct TreeRead {
    bool skipUnreadable = false;
    bool links = false; ///< a registry link is kept as one, never followed
    std::vector<ReadKey> keys;
    std::vector<std::pair<std::string, std::string>> skipped; ///< key, why
};

/// The values, class text and subkey names of key, or why they cannot be
/// read ("" when they can).
std::string ReadOne(DIRegKey& key, ReadKey& read, std::vector<std::string>& subkeys) {
    try {
        const DIRegKeyInfo info(HeldKey::Of(key));
        if (!info)
            return WithStatus(TextOr(info.Explanation(), "the key cannot be queried"),
                              QueryFailure(key));
        read.className = info.Class().std();
        read.values = Values(key);
        subkeys = Subkeys(key);
    } catch (const SystemError& e) {
        return WithStatus(e.text, QueryFailure(key));
    }
    return std::string();
}

/// Reads key (named name, below the top at below, level levels down) and
/// every key below it into tree.
void ReadTree(DIRegKey& key, const std::string& name, const std::string& below, unsigned level,
              TreeRead& tree) {
    if (level > kMaxDepth)
        SystemFailure(name + " lies more than 512 levels below the key read (a registry link may "
                             "make the tree loop)");
    ReadKey read;
    read.below = below;
    std::vector<std::string> subkeys;
    const std::string why = ReadOne(key, read, subkeys);
    if (!why.empty()) {
        if (level == 0 || !tree.skipUnreadable)
            SystemFailure("cannot read " + name + ": " + why);
        tree.skipped.emplace_back(name, why);
        return;
    }
    tree.keys.push_back(read);
    for (const std::string& subkey : subkeys) {
        const std::string subName = name + "\\" + subkey;
        if (tree.links && IsLink(key, subkey)) {
            ReadKey link;
            link.below = below.empty() ? subkey : below + "\\" + subkey;
            link.link = true;
            tree.keys.push_back(link);
            continue;
        }
        std::string failure;
        DIRegKey opened;
        try {
            opened = DIRegKey(key, RWCString(subkey.c_str()), KEY_READ | View());
            if (!opened)
                failure = TextOr(opened.Explanation(), "the key cannot be opened");
        } catch (const DIRegKeyE& e) {
            failure = TextOr(e.Explanation(), "the key cannot be opened");
        }
        if (!failure.empty()) {
            failure = WithStatus(failure, OpenFailure(key, subkey));
            if (!tree.skipUnreadable)
                SystemFailure("cannot read " + subName + ": " + failure);
            tree.skipped.emplace_back(subName, failure);
            continue;
        }
        ReadTree(opened, subName, below.empty() ? subkey : below + "\\" + subkey, level + 1, tree);
    }
}

// ---- Import: the checks before the first write ------------------------------------------------

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (!PathExists(file))
            Missing("no file " + file);
        SystemFailure("cannot read " + file);
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > regfile::kMaxFileSize)
            SystemFailure(file + " is larger than 64 MiB");
    }
    if (in.bad())
        SystemFailure("cannot read " + file);
    return bytes;
}

/// "FILE line N: "
std::string At(const std::string& file, unsigned line) {
    return file + " line " + std::to_string(line) + ": ";
}

/// A key path of the file, checked (and renamed with --as) before anything
/// is written; a bad one refuses the file with its line.
KeyPath FilePath(const regfile::FileKey& key, const std::string& from, const std::string& to,
                 const std::string& file) {
    std::string path = key.path;
    if (!to.empty() && !Renamed(key.path, from, to, path))
        SystemFailure(
            At(file, key.line) + "key " + key.path +
            " is not below the file's first key, so --as cannot move it (nothing was imported)");
    const KeyPath parsed = [&] {
        try {
            return ParseKeyPath(path);
        } catch (const UsageError& e) {
            SystemFailure(At(file, key.line) + e.text + " (nothing was imported)");
        }
    }();
    const std::string unkept = UnkeptWrites(parsed);
    if (!unkept.empty())
        SystemFailure(At(file, key.line) + unkept + " (nothing was imported)");
    if (parsed.subkey.empty() && key.deleted)
        SystemFailure(At(file, key.line) + "a root key cannot be deleted (nothing was imported)");
    const std::size_t levels = LevelCount(parsed);
    if (levels > kMaxDepth)
        SystemFailure(At(file, key.line) + "the key lies " + std::to_string(levels) +
                      " levels below its root, deeper than the " + std::to_string(kMaxDepth) +
                      " the registry takes (nothing was imported)");
    for (const regfile::FileValue& value : key.values) {
        std::u16string units;
        if (!regfile::Utf8ToUtf16(value.name, units))
            SystemFailure(At(file, value.line) +
                          "a value name is not well-formed UTF-8 (nothing was imported)");
        if (units.size() > kMaxValueNameLength)
            SystemFailure(At(file, value.line) + "a value name is " + std::to_string(units.size()) +
                          " characters long, longer than the " +
                          std::to_string(kMaxValueNameLength) +
                          " the registry takes (nothing was imported)");
    }
    return parsed;
}

// ---- Import: the writes and their undo ----------------------------------------------------------

/// One change the import made, with what undoes it.
struct Change {
    enum Kind {
        created, ///< key (and every key below it) did not exist before
        value,   ///< value name of key had type and bytes before, or none (existed)
        tree     ///< key and the tree below it, as read before it was deleted
    };
    Change(Kind made, const KeyPath& path, const std::string& valueName = std::string())
        : kind(made), key(path), name(valueName) {}
    Kind kind;
    KeyPath key;
    std::string name;
    bool existed = false;
    unsigned long type = REG_NONE;
    std::string bytes;
    std::vector<ReadKey> keys;
};

/// path cut to its first levels key names below the root.
KeyPath Upto(const KeyPath& path, std::size_t levels) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < levels && end != std::string::npos; ++i)
        end = path.subkey.find('\\', i == 0 ? 0 : end + 1);
    KeyPath cut = path;
    cut.subkey = path.subkey.substr(0, end);
    cut.text = path.text.substr(0, path.text.size() - path.subkey.size()) + cut.subkey;
    return cut;
}

/// How many levels of path's subkey exist: a key that cannot be opened for
/// another reason than its absence exists.
std::size_t ExistingLevels(const KeyPath& path) {
    for (std::size_t n = LevelCount(path); n > 0; --n)
        if (!KeyAbsent(Upto(path, n)))
            return n;
    return 0;
}

/// Gives change back; "" when done, else what stays as the import left it.
std::string UndoOne(const Change& change) {
    switch (change.kind) {
    case Change::created: {
        std::string last;
        const KeyPath parentPath = change.key.Parent(last);
        DIRegKey parent;
        try {
            parent = OpenKey(parentPath, KEY_READ);
        } catch (const NotFoundError&) {
            return std::string();
        }
        RWCString failed;
        long status = 0;
        if (parent.DeleteTree(RWCString(last.c_str()), View(), failed, status) ||
            (failed.std() == last && parent.ErrorState() == DIRegKey::state_missing))
            return std::string();
        return "key " + parentPath.text + "\\" + failed.std() +
               " (made by the import) stays: " + StatusText(status);
    }
    case Change::value: {
        const std::string failure =
            RestoreValue(change.key, change.name, change.existed, change.type, change.bytes);
        if (failure.empty())
            return std::string();
        return "value " + ValueName(change.name) + " of " + change.key.text +
               " stays as the import wrote it: " + failure;
    }
    case Change::tree: {
        std::string links;
        for (const ReadKey& key : change.keys) {
            const KeyPath path = key.below.empty() ? change.key : change.key.Below(key.below);
            if (key.link) {
                links += (links.empty() ? "" : "; ") + std::string("registry link ") + path.text +
                         " (deleted by the import) is not restored";
                continue;
            }
            const std::string failure =
                CreateKeyLevel(path, key.className, KEY_SET_VALUE, true, key.values);
            if (!failure.empty())
                return "key " + path.text +
                       " (deleted by the import) is not restored whole: " + failure;
        }
        return links;
    }
    }
    return std::string();
}

/// The import's writes, each logged before it is made, so that a failure
/// gives every change back in reverse order before it is reported.
class Writer {
public:
    explicit Writer(const std::string& file) : file_(file) {}

    /// Writes the values of a [key] section.
    void Write(const regfile::FileKey& fileKey, const KeyPath& path, std::size_t& written) {
        DIRegKey reader = Prepare(fileKey, path);
        for (const regfile::FileValue& value : fileKey.values) {
            Change change{Change::value, path, value.name};
            RWCString old;
            if (reader.ReadData(RWCString(value.name.c_str()), old, change.type)) {
                change.existed = true;
                change.bytes = old.std();
            } else if (reader.ErrorState() != DIRegKey::state_missing) {
                Fail(value.line, "cannot read value " + ValueName(value.name) + " of " + path.text +
                                     " to keep it: " +
                                     WithStatus(TextOr(reader.Explanation(), "the registry failed"),
                                                ReadValueFailure(reader, value.name)));
            }
            if (value.deleted && !change.existed)
                continue;
            log_.push_back(change);
            const std::string failure =
                PutValue(reader, value.name, !value.deleted, value.type, value.bytes);
            if (!failure.empty())
                Fail(value.line, std::string(value.deleted ? "cannot delete" : "cannot write") +
                                     " value " + ValueName(value.name) + " of " + path.text + ": " +
                                     failure);
            if (!value.deleted)
                ++written;
        }
    }

    /// Deletes a [-key] section's key and its tree, read whole first.
    void Delete(const regfile::FileKey& fileKey, const KeyPath& path) {
        DIRegKey key;
        try {
            key = OpenKey(path, KEY_READ);
        } catch (const NotFoundError&) {
            return; // nothing there to delete
        } catch (const DIRegKeyE& e) {
            Fail(fileKey.line, "cannot read " + path.text + " to keep it: " +
                                   WithStatus(TextOr(e.Explanation(), "the key cannot be opened"),
                                              OpenFailure(path.root->key(), path.subkey)));
        } catch (const SystemError& e) {
            Fail(fileKey.line, e.text);
        }
        Change change{Change::tree, path};
        try {
            TreeRead tree;
            tree.links = true;
            ReadTree(key, path.text, std::string(), 0, tree);
            change.keys = std::move(tree.keys);
        } catch (const SystemError& e) {
            Fail(fileKey.line, "before deleting " + path.text + ", " + e.text +
                                   " (a tree is read whole before it is deleted, to undo that)");
        }
        key = DIRegKey();
        log_.push_back(std::move(change));
        std::string last;
        const KeyPath parentPath = path.Parent(last);
        DIRegKey parent;
        try {
            parent = OpenKey(parentPath, KEY_READ);
        } catch (const DIE& e) {
            Fail(fileKey.line, "cannot open " + parentPath.text + ": " +
                                   TextOr(e.Explanation(), "the key cannot be opened"));
        } catch (const SystemError& e) {
            Fail(fileKey.line, e.text);
        }
        RWCString failed;
        long status = 0;
        if (!parent.DeleteTree(RWCString(last.c_str()), View(), failed, status) &&
            !(failed.std() == last && parent.ErrorState() == DIRegKey::state_missing))
            Fail(fileKey.line, "cannot delete " + parentPath.text + "\\" + failed.std() + ": " +
                                   StatusText(status));
    }

private:
    /// Creates the key and those above it that are missing (one level at a
    /// time: the system makes at most 32 in one call), logging the first one
    /// made, and opens it.
    DIRegKey Prepare(const regfile::FileKey& fileKey, const KeyPath& path) {
        if (path.subkey.empty())
            return path.root->key();
        const std::size_t levels = LevelCount(path);
        const std::size_t existing = ExistingLevels(path);
        if (existing < levels)
            log_.push_back(Change{Change::created, Upto(path, existing + 1)});
        for (std::size_t n = existing < levels ? existing + 1 : levels; n <= levels; ++n) {
            const KeyPath level = Upto(path, n);
            const std::string failure =
                CreateKeyLevel(level, std::string(), KEY_QUERY_VALUE | KEY_SET_VALUE, false, {});
            if (!failure.empty())
                Fail(fileKey.line, std::string(n > existing ? "cannot create " : "cannot open ") +
                                       level.text + ": " + failure);
        }
        try {
            return OpenKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE);
        } catch (const DIE& e) {
            Fail(fileKey.line, "cannot open " + path.text + ": " +
                                   TextOr(e.Explanation(), "the key cannot be opened"));
        } catch (const SystemError& e) {
            Fail(fileKey.line, e.text);
        } catch (const NotFoundError& e) {
            Fail(fileKey.line, e.text);
        }
    }

    /// Gives every change back, newest first, and gives up with what failed
    /// at line and what, if anything, could not be given back.
    [[noreturn]] void Fail(unsigned line, const std::string& what) {
        std::vector<std::string> stays;
        for (auto change = log_.rbegin(); change != log_.rend(); ++change) {
            const std::string failed = UndoOne(*change);
            if (!failed.empty())
                stays.push_back(failed);
        }
        std::string text = At(file_, line) + what;
        if (stays.empty()) {
            text += log_.empty() ? " (nothing was imported)"
                                 : " (nothing was imported: the changes made before it were "
                                   "undone)";
        } else {
            text += "; undoing what the import had changed before it failed too, so this much "
                    "of the import remains:";
            for (const std::string& stay : stays)
                text += " " + stay + ";";
            text.pop_back();
        }
        SystemFailure(text);
    }

    std::string file_;
    std::vector<Change> log_;
};

} // namespace

int Export(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(3, 3, "key path and FILE");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const std::string file = parsed.Operands()[2];
    const std::string as = parsed.Has("as") ? LongPath(ParseKeyPath(parsed.Value("as"))) : "";
    DIRegKey key = OpenKey(path, KEY_READ);
    TreeRead tree;
    tree.skipUnreadable = parsed.Has("skip-unreadable");
    try {
        ReadTree(key, path.text, std::string(), 0, tree);
    } catch (const SystemError& e) {
        SystemFailure(e.text + " (nothing was written)");
    }
    const std::string top = as.empty() ? LongPath(path) : as;
    std::vector<regfile::FileKey> keys;
    std::size_t values = 0;
    for (const ReadKey& read : tree.keys) {
        regfile::FileKey fileKey;
        fileKey.path = read.below.empty() ? top : top + "\\" + read.below;
        for (const Value& value : read.values) {
            regfile::FileValue fileValue;
            fileValue.name = value.name;
            fileValue.type = value.type;
            fileValue.bytes = value.bytes;
            fileKey.values.push_back(fileValue);
        }
        values += fileKey.values.size();
        keys.push_back(fileKey);
    }
    std::string bytes;
    try {
        bytes = regfile::Write(keys);
    } catch (const regfile::WriteError& e) {
        // Name the key as it is in the registry, not as --as renames it.
        std::string key = e.key;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].path == e.key)
                key =
                    tree.keys[i].below.empty() ? path.text : path.text + "\\" + tree.keys[i].below;
        SystemFailure("cannot export " +
                      (e.isValue ? "value " + ValueName(e.value) + " of " + Shown(key)
                                 : "key " + Shown(key)) +
                      ": " + e.text + " (nothing was written)");
    }
    {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        if (!stream)
            SystemFailure("cannot write " + file);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        stream.close();
        if (!stream)
            SystemFailure("cannot write " + file);
    }
    out << "exported " << keys.size() << " keys and " << values << " values of " << Shown(path.text)
        << " to " << file << '\n';
    Json() = {{"key", path.text}, {"file", file}, {"keys", keys.size()}, {"values", values}};
    if (tree.skipped.empty())
        return 0;
    nlohmann::json skipped = nlohmann::json::array();
    for (const auto& key : tree.skipped) {
        std::cerr << "ditool reg: skipped " << Shown(key.first) << ": " << key.second << '\n';
        skipped.push_back({{"key", key.first}, {"error", key.second}});
    }
    Json()["skipped"] = skipped;
    return FailureAfterOutput(
        "reg", std::to_string(tree.skipped.size()) + (tree.skipped.size() == 1 ? " key" : " keys") +
                   " could not be read and " + (tree.skipped.size() == 1 ? "is" : "are") +
                   " not in " + file + " (nor what lies below)");
}

int Import(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "FILE");
    const std::string file = parsed.Operands()[1];
    const std::string to = parsed.Has("as") ? ParseKeyPath(parsed.Value("as")).text : "";
    std::vector<regfile::FileKey> keys;
    try {
        keys = regfile::Parse(ReadFile(file), DecodeSystemAnsi);
    } catch (const regfile::ParseError& e) {
        SystemFailure(At(file, e.line) + e.text + " (nothing was imported)");
    }
    // Everything the registry is sure to refuse is refused before the first write.
    const std::string from = keys.empty() ? std::string() : keys.front().path;
    std::vector<KeyPath> paths;
    for (const regfile::FileKey& key : keys)
        paths.push_back(FilePath(key, from, to, file));
    Writer writer(file);
    std::size_t values = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].deleted)
            writer.Delete(keys[i], paths[i]);
        else
            writer.Write(keys[i], paths[i], values);
    }
    out << "imported " << keys.size() << " keys and " << values << " values from " << file << '\n';
    Json() = {{"file", file}, {"keys", keys.size()}, {"values", values}};
    return 0;
}

} // namespace ditool
