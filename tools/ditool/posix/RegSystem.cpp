// ditool reg's system side on POSIX systems: everything through DIRegKey
// and its store, whose statuses are Windows' (DIRegKeyE::Status(),
// DIRegKey::DeleteTree). The store has no registry links and no volatile
// keys, and its HKEY_DYN_DATA lives in the memory of each process.
#include "RegSystem.h"

#include "RegFile.h"

#include <sys/stat.h>

#include <cerrno>

namespace ditool {

namespace {

/// The store's statuses that ditool can meet, with their meaning.
struct StatusName {
    long status;
    const char* text;
};

const StatusName kStatuses[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the key or value"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_INVALID_HANDLE, "The key is invalid"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    {ERROR_BAD_PATHNAME, "The key path is invalid"},
    {ERROR_MORE_DATA, "More data is available"},
    {ERROR_NO_MORE_ITEMS, "No more data is available"},
    {ERROR_KEY_DELETED, "The key has been deleted"},
};

/// Why key's last operation failed, in its own words.
std::string KeyFailure(const DIRegKey& key) {
    return TextOr(key.Explanation(), "the registry failed");
}

/// Why opening or creating failed: the status's text, else the exception's.
std::string ExceptionFailure(const DIRegKeyE& e) {
    if (e.Status() != ERROR_SUCCESS)
        return StatusText(e.Status());
    return TextOr(e.Explanation(), "the key cannot be opened");
}

} // namespace

std::string StatusText(long status) {
    for (const StatusName& name : kStatuses)
        if (name.status == status)
            return std::string(name.text) + " (error " + std::to_string(status) + ")";
    return "the registry failed (error " + std::to_string(status) + ")";
}

std::string OpenFailure(const DIRegKey& parent, const std::string& name) {
    try {
        const DIRegKey key(parent, RWCString(name.c_str()), KEY_READ | View());
        return key ? std::string() : KeyFailure(key);
    } catch (const DIRegKeyE& e) {
        return ExceptionFailure(e);
    }
}

std::string QueryFailure(const DIRegKey&) {
    return std::string(); // DIRegKeyInfo's own text says it
}

std::string ReadValueFailure(const DIRegKey&, const std::string&) {
    return std::string(); // the key's own text says it
}

bool IsLink(const DIRegKey&, const std::string&) {
    return false; // the store holds no registry links
}

bool KeyAbsent(const KeyPath& path) {
    try {
        const DIRegKey key(path.root->key(), RWCString(path.subkey.c_str()),
                           KEY_QUERY_VALUE | View());
        return false;
    } catch (const DIRegKeyE& e) {
        return e.Status() == ERROR_FILE_NOT_FOUND;
    }
}

std::string CreateKeyLevel(const KeyPath& path, const std::string& className, int access, bool,
                           const std::vector<Value>& values) {
    try {
        DIRegKey made(path.root->key(), RWCString(path.subkey.c_str()), access | View(),
                      RWCString(className.c_str()), nullptr);
        if (!made)
            return KeyFailure(made);
        for (const Value& value : values) {
            const std::string failure = PutValue(made, value.name, true, value.type, value.bytes);
            if (!failure.empty())
                return failure;
        }
        return std::string();
    } catch (const DIRegKeyE& e) {
        return ExceptionFailure(e);
    }
}

std::string PutValue(DIRegKey& key, const std::string& name, bool exists, unsigned long type,
                     const std::string& bytes) {
    const RWCString valueName(name.c_str());
    if (!exists)
        return key.DeleteValue(valueName) || key.ErrorState() == DIRegKey::state_missing
                   ? std::string()
                   : KeyFailure(key);
    return key.Write(valueName, bytes.data(), static_cast<unsigned long>(bytes.size()), type)
               ? std::string()
               : KeyFailure(key);
}

std::string RestoreValue(const KeyPath& path, const std::string& name, bool exists,
                         unsigned long type, const std::string& bytes) {
    try {
        DIRegKey key(path.root->key(), RWCString(path.subkey.c_str()), KEY_SET_VALUE | View());
        if (!key)
            return KeyFailure(key);
        return PutValue(key, name, exists, type, bytes);
    } catch (const DIRegKeyE& e) {
        return ExceptionFailure(e);
    }
}

std::string UnkeptWrites(const KeyPath& path) {
    if (&path.root->key() == &DIRegKey::DynamicData())
        return "HKEY_DYN_DATA lives in the memory of each process on this system: what ditool "
               "wrote to " +
               path.text + " would be gone when it ends, so it writes nothing there";
    return std::string();
}

bool PathExists(const std::string& file) {
    struct stat status;
    return stat(file.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool DecodeSystemAnsi(const std::string& ansi, std::string& utf8) {
    return regfile::Utf8Only(ansi, utf8);
}

} // namespace ditool
