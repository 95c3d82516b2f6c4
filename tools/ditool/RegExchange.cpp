// ditool reg export and import: a key's tree written to the system's .reg
// format, and a .reg file checked whole, then written to the registry.
#include "RegExchange.h"

#include "RegFile.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace ditool {

namespace {

/// The deepest tree exported: the registry's own limit.
constexpr unsigned kMaxDepth = 512;

/// The path with its root's long name, as .reg files name keys.
std::string LongPath(const KeyPath& path) {
    // A root by itself gets no backslash: HKCU gives HKEY_CURRENT_USER, and HKCU\Software gives
    // HKEY_CURRENT_USER\Software.
    return std::string(path.root->longName) + (path.subkey.empty() ? "" : "\\" + path.subkey);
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

// Adds a key before the keys below it, so the exported tree's top key comes first in the file.
// Import relies on that order: with --as it takes the file's first key as the one to move.
void Collect(DIRegKey& key, const std::string& name, unsigned level,
             std::vector<regfile::FileKey>& keys) {
    // The top key is level 0, so level 512 is still taken and level 513 stops the export. Export
    // opens its file after this returns, which is why the message can say that nothing was
    // written.
    if (level > kMaxDepth)
        SystemFailure("the tree has keys more than 512 levels below it (a registry link may "
                      "make it loop): nothing was written");
    regfile::FileKey fileKey;
    fileKey.path = name;
    for (const Value& value : Values(key)) {
        regfile::FileValue fileValue;
        fileValue.name = value.name;
        fileValue.type = value.type;
        fileValue.bytes = value.bytes;
        fileKey.values.push_back(fileValue);
    }
    keys.push_back(fileKey);
    for (const std::string& subkey : Subkeys(key)) {
        // The view must be given again for each subkey, so that the whole tree is read from the
        // view in which OpenKey opened its top.
        DIRegKey below(key, RWCString(subkey.c_str()), KEY_READ | View());
        if (!below)
            RegistryFailure(below);
        Collect(below, name + "\\" + subkey, level + 1, keys);
    }
}

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // The stream does not say why it failed to open; the attributes tell an absent file from
        // one that exists but cannot be read.
        const DWORD attributes = GetFileAttributesA(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            Missing("no file " + file);
        SystemFailure("cannot read " + file);
    }
    std::string bytes;
    char buffer[65536];
    // The last block is usually short, which makes read fail with bytes still delivered, so gcount
    // decides. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so a huge file is given up at most one block past the limit
        // instead of being loaded whole.
        if (bytes.size() > regfile::kMaxFileSize)
            SystemFailure(file + " is larger than 64 MiB");
    }
    // The loop ends alike at the end of the file and on a read error; bad() tells the second, so a
    // partial text is not returned as the file.
    if (in.bad())
        SystemFailure("cannot read " + file);
    return bytes;
}

/// A key path of the file, checked (and renamed with --as) before anything
/// is written; a bad one refuses the file with its line.
KeyPath FilePath(const regfile::FileKey& key, const std::string& from, const std::string& to,
                 const std::string& file) {
    std::string path = key.path;
    if (!to.empty() && !Renamed(key.path, from, to, path))
        SystemFailure(
            file + " line " + std::to_string(key.line) + ": key " + key.path +
            " is not below the file's first key, so --as cannot move it (nothing was imported)");
    // ParseKeyPath reports a bad path as a usage error, but here the mistake is in the file and
    // not on the command line, so it is reported anew with file and line.
    try {
        return ParseKeyPath(path);
    } catch (const UsageError& e) {
        SystemFailure(file + " line " + std::to_string(key.line) + ": " + e.text +
                      " (nothing was imported)");
    }
}

} // namespace

int Export(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(3, 3, "key path and FILE");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const std::string file = parsed.Operands()[2];
    const std::string as = parsed.Has("as") ? LongPath(ParseKeyPath(parsed.Value("as"))) : "";
    DIRegKey key = OpenKey(path, KEY_READ);
    std::vector<regfile::FileKey> keys;
    Collect(key, as.empty() ? LongPath(path) : as, 0, keys);
    const std::string bytes = regfile::Write(keys);
    {
        // Opening truncates an existing file, so it waits until the tree is collected and encoded:
        // a registry failure before this leaves the old file as it was.
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        if (!stream)
            SystemFailure("cannot write " + file);
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show only now; the stream is
        // tested after it for that reason.
        stream.close();
        if (!stream)
            SystemFailure("cannot write " + file);
    }
    std::size_t values = 0;
    for (const regfile::FileKey& k : keys)
        values += k.values.size();
    out << "exported " << keys.size() << " keys and " << values << " values of " << path.text
        << " to " << file << '\n';
    Json() = {{"key", path.text}, {"file", file}, {"keys", keys.size()}, {"values", values}};
    return 0;
}

int Import(const Arguments& parsed, std::ostream& out) {
    parsed.ExpectOperands(2, 2, "FILE");
    const std::string file = parsed.Operands()[1];
    const std::string to = parsed.Has("as") ? ParseKeyPath(parsed.Value("as")).text : "";
    std::vector<regfile::FileKey> keys;
    try {
        keys = regfile::Parse(ReadFile(file));
    } catch (const regfile::ParseError& e) {
        SystemFailure(file + " line " + std::to_string(e.line) + ": " + e.text +
                      " (nothing was imported)");
    }
    // Every path is checked before the first write.
    const std::string from = keys.empty() ? std::string() : keys.front().path;
    std::vector<KeyPath> paths;
    for (const regfile::FileKey& key : keys) {
        paths.push_back(FilePath(key, from, to, file));
        // Parent refuses a root too, but it is called in the writing loop, when earlier keys may
        // already have been changed.
        if (paths.back().subkey.empty() && key.deleted)
            SystemFailure(file + " line " + std::to_string(key.line) +
                          ": a root key cannot be deleted (nothing was imported)");
    }
    std::size_t values = 0;
    // Entries are applied in the file's order, so [-K] followed by [K] empties the key and builds
    // it again.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const regfile::FileKey& fileKey = keys[i];
        const KeyPath& path = paths[i];
        if (fileKey.deleted) {
            std::string last;
            const KeyPath parentPath = path.Parent(last);
            DIRegKey parent;
            try {
                parent = OpenKey(parentPath, KEY_READ);
            } catch (const NotFoundError&) {
                continue; // nothing there to delete
            }
            RWCString failed;
            long status = 0;
            // A key that is already absent counts as deleted, but only if the named key itself is
            // the missing one; a failure at a key below it is still reported.
            if (!parent.DeleteTree(RWCString(last.c_str()), View(), failed, status) &&
                !(failed.std() == last && parent.ErrorState() == DIRegKey::state_missing))
                SystemFailure("cannot delete " + parentPath.text + "\\" + failed.std() + ": " +
                              TextOr(parent.Explanation(), "the registry failed"));
            continue;
        }
        // This runs for a key without values too, so that empty keys are also created.
        DIRegKey key = CreateKey(path, KEY_QUERY_VALUE | KEY_SET_VALUE);
        for (const regfile::FileValue& value : fileKey.values) {
            // The length is passed because Quoted can put a NUL into a name through \0, and a
            // plain C string would end there.
            const RWCString name(value.name.c_str(), static_cast<unsigned>(value.name.size()));
            if (value.deleted) {
                if (!key.DeleteValue(name) && key.ErrorState() != DIRegKey::state_missing)
                    RegistryFailure(key);
                continue;
            }
            // Unlike the earlier messages, this one does not say that nothing was imported, since
            // previous entries may already be written.
            if (!key.Write(name, value.bytes.data(), static_cast<unsigned long>(value.bytes.size()),
                           value.type))
                SystemFailure(file + " line " + std::to_string(value.line) + ": " +
                              TextOr(key.Explanation(), "the registry failed"));
            ++values;
        }
    }
    // The value count covers written values and leaves out deletions, while the key count includes
    // [-key] entries.
    out << "imported " << keys.size() << " keys and " << values << " values from " << file << '\n';
    Json() = {{"file", file}, {"keys", keys.size()}, {"values", values}};
    return 0;
}

} // namespace ditool
