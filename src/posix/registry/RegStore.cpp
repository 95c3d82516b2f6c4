#include "posix/registry/RegStore.h"

#include "di/DIRegKeyConstants.h"

#include "internal/Win32Status.h"
#include "internal/posix/DescriptorIo.h"
#include "internal/posix/Futex.h"
#include "internal/posix/PosixHandles.h"
#include "posix/registry/RegText.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 = di::detail::win32;
using di::detail::BumpGeneration;
using di::detail::OwnedFd;
using di::detail::OwnedMapping;

// An open key: its store, its row and the rights it was opened with.
struct HKEY__ {
    di::detail::posixreg::Store* store;
    std::int64_t id;
    unsigned long access;
};

namespace di::detail::posixreg {

namespace {

// Statuses beside those of Win32Status.h.
constexpr long kInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
constexpr long kNameTooLong = 206;       // ERROR_FILENAME_EXCED_RANGE
constexpr long kBusy = 170;              // ERROR_BUSY: another process held the store too long
constexpr long kDiskFull = 112;          // ERROR_DISK_FULL
constexpr long kRegistryCorrupt = 1015;  // ERROR_REGISTRY_CORRUPT
constexpr long kRegistryIoFailed = 1016; // ERROR_REGISTRY_IO_FAILED

// Win32's standard and generic rights, by value.
constexpr unsigned long kDelete = 0x00010000;         // DELETE
constexpr unsigned long kWriteDac = 0x00040000;       // WRITE_DAC
constexpr unsigned long kWriteOwner = 0x00080000;     // WRITE_OWNER
constexpr unsigned long kMaximumAllowed = 0x02000000; // MAXIMUM_ALLOWED
constexpr unsigned long kGenericAll = 0x10000000;     // GENERIC_ALL
constexpr unsigned long kGenericExecute = 0x20000000; // GENERIC_EXECUTE
constexpr unsigned long kGenericWrite = 0x40000000;   // GENERIC_WRITE
constexpr unsigned long kGenericRead = 0x80000000;    // GENERIC_READ

constexpr unsigned long kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;
constexpr std::int64_t kRootId = 1;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 20000;

bool IsStringType(unsigned long type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::uint64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec + 11644473600LL;
    return static_cast<std::uint64_t>(seconds) * 10000000u +
           static_cast<std::uint64_t>(now.tv_nsec / 100);
}

long FromSqlite(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return win32::kSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kBusy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return win32::kAccessDenied;
    case SQLITE_FULL:
        return kDiskFull;
    case SQLITE_NOMEM:
        return win32::kNotEnoughMemory;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
        return kRegistryCorrupt;
    default:
        return kRegistryIoFailed;
    }
}

// Makes every missing folder of path (not its last part).
bool MakeParents(const std::string& path, mode_t mode) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

} // namespace

// One store: its connection and statements, used under its lock by one
// thread at a time.
class Store {
public:
    enum kind { current_user, local_machine, dynamic_data };

    explicit Store(kind k) : kind_(k) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        for (auto& entry : statements_)
            sqlite3_finalize(entry.statement);
        if (db_)
            sqlite3_close(db_);
    }

    std::mutex lock;

    /// Opens the store on first use; false when it can be neither opened
    /// nor made (the store then reads as empty and refuses changes).
    bool Ready() {
        if (!tried_) {
            tried_ = true;
            Open();
        }
        return db_ != nullptr;
    }
    bool Writable() {
        Ready();
        return writable_;
    }
    /// The status of a store that is there but not as this library makes it.
    long Broken() const { return broken_; }

    /// A prepared statement, made once (sql must be a literal).
    sqlite3_stmt* Statement(const char* sql) {
        for (const auto& entry : statements_)
            if (entry.sql == sql)
                return entry.statement;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            return nullptr;
        statements_.push_back({sql, statement});
        return statement;
    }

    sqlite3* Db() const { return db_; }

    /// The word every writer of the store bumps after each change it
    /// commits, shared by the processes of the store (a file beside it,
    /// mapped); null when it cannot be had (watchers then look now and
    /// then). privateWord: the word is this process's own.
    std::atomic<std::uint32_t>* Word(bool& privateWord) {
        privateWord = kind_ == dynamic_data;
        if (privateWord)
            return &ownWord_;
        if (!wordTried_) {
            wordTried_ = true;
            MapWord();
        }
        return word_;
    }
    /// Wakes the store's watchers after a change.
    void Notify() {
        bool privateWord = false;
        if (std::atomic<std::uint32_t>* const word = Word(privateWord))
            BumpGeneration(*word, privateWord);
    }

private:
    void MapWord() {
        if (!tried_) {
            tried_ = true;
            Open();
        }
        const std::string& path = path_;
        if (path.empty())
            return;
        const OwnedFd fd(::open((path + "-watch").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                                kind_ == current_user ? 0600 : 0644));
        struct stat file {};
        if (!fd || ::fstat(fd.Get(), &file) != 0)
            return;
        if (file.st_size < static_cast<off_t>(sizeof(std::uint32_t)) &&
            ::ftruncate(fd.Get(), sizeof(std::uint32_t)) != 0)
            return;
        void* const address =
            ::mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        if (address == MAP_FAILED)
            return;
        mapping_ = OwnedMapping(address, sizeof(std::uint32_t));
        word_ = static_cast<std::atomic<std::uint32_t>*>(address);
    }

    struct Cached {
        const char* sql;
        sqlite3_stmt* statement;
    };

    std::string Path() const {
        switch (kind_) {
        case current_user: {
            std::string base = Environment("XDG_CONFIG_HOME");
            if (base.empty()) {
                const std::string home = HomeFolder();
                if (home.empty())
                    return std::string();
                base = home + "/.config";
            }
            return base + "/di/registry/current_user.db";
        }
        case local_machine: {
            std::string base = Environment("DI_REGISTRY_MACHINE_DIR");
            if (base.empty())
                base = "/var/lib/di/registry";
            return base + "/local_machine.db";
        }
        default:
            return ":memory:";
        }
    }

    void Open() {
        const std::string path = Path();
        path_ = path;
        if (path.empty())
            return;
        OwnedFd folder;
        if (kind_ != dynamic_data) {
            MakeParents(path, kind_ == current_user ? 0700 : 0755);
            if (kind_ == current_user) {
                // The user's settings are the user's alone (SQLite gives its
                // journal files the store's own mode). Closed before SQLite
                // opens the file: closing a descriptor of it later would drop
                // SQLite's own locks.
                const OwnedFd made(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            }
            folder.Reset(::open(path.substr(0, path.rfind('/')).c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        // The first opener of a new store switches it to WAL and makes its
        // schema. SQLite refuses that switch at once, without waiting, while
        // another process has the file open in the old mode, so openers take
        // turns on an flock of the store's folder to connect and prepare.
        const ScopedFileLock turn(folder.Get());
        if (Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
            writable_ = true;
        } else if (!Connect(path, SQLITE_OPEN_READONLY)) {
            return;
        }
        if (!Prepare()) {
            sqlite3_close(db_);
            db_ = nullptr;
            writable_ = false;
        }
    }

    bool Connect(const std::string& path, int flags) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        db_ = db;
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 1);
        return true;
    }

    bool Exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    int UserVersion() {
        sqlite3_stmt* statement = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return version;
    }

    // The schema, made by the first process that opens a new store. A file
    // of another kind or version is left alone and read as broken.
    bool Prepare() {
        if (writable_) {
            // WAL: readers and one writer at once across processes; a commit is
            // whole in the log before it returns, so a killed writer loses only
            // the transaction it had not committed.
            if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) {
                broken_ = kRegistryCorrupt;
                return true;
            }
        }
        Exec("PRAGMA foreign_keys=ON");
        int version = UserVersion();
        if (version == 0 && writable_) {
            const bool made =
                Exec("BEGIN IMMEDIATE") &&
                Exec("CREATE TABLE IF NOT EXISTS keys("
                     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
                     " fold BLOB NOT NULL, name BLOB NOT NULL, units INTEGER NOT NULL,"
                     " class BLOB NOT NULL, class_units INTEGER NOT NULL,"
                     " written INTEGER NOT NULL, vseq INTEGER NOT NULL DEFAULT 0,"
                     " sseq INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, fold));"
                     "CREATE TABLE IF NOT EXISTS vals("
                     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
                     " fold BLOB NOT NULL, name BLOB NOT NULL, units INTEGER NOT NULL,"
                     " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
                     "INSERT OR IGNORE INTO keys(id, parent, fold, name, units, class,"
                     " class_units, written) VALUES(1, NULL, x'', x'', 0, x'', 0, 0);"
                     "PRAGMA user_version=1") &&
                Exec("COMMIT");
            if (!made) {
                Exec("ROLLBACK");
                return false;
            }
            version = UserVersion();
        }
        if (version != kSchemaVersion)
            broken_ = version == 0 ? win32::kSuccess : kRegistryCorrupt;
        return true;
    }

    kind kind_;
    std::string path_;
    bool tried_ = false;
    bool writable_ = false;
    bool wordTried_ = false;
    std::atomic<std::uint32_t>* word_ = nullptr;
    std::atomic<std::uint32_t> ownWord_{0};
    OwnedMapping mapping_;
    long broken_ = win32::kSuccess;
    sqlite3* db_ = nullptr;
    std::vector<Cached> statements_;
};

namespace {

Store& UserStore() {
    static Store store(Store::current_user);
    return store;
}
Store& MachineStore() {
    static Store store(Store::local_machine);
    return store;
}
Store& DynamicStore() {
    static Store store(Store::dynamic_data);
    return store;
}

// The keys this process has open: a handle is checked before use, so a
// closed or made-up one gives ERROR_INVALID_HANDLE, not a crash.
struct OpenKeys {
    std::mutex lock;
    std::unordered_set<HKEY> keys;
};
OpenKeys& Handles() {
    static OpenKeys* const open = new OpenKeys; // outlives every static key
    return *open;
}

/// Resets a statement when it goes out of scope.
class Step {
public:
    explicit Step(sqlite3_stmt* statement) : statement_(statement) {}
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* operator*() const { return statement_; }
    void Int(int at, std::int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    void Blob(int at, const std::string& bytes) {
        sqlite3_bind_blob(statement_, at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void Blob(int at, const void* bytes, std::size_t size) {
        sqlite3_bind_blob(statement_, at, size ? bytes : "", static_cast<int>(size), SQLITE_STATIC);
    }
    int Run() { return sqlite3_step(statement_); }
    std::int64_t ColumnInt(int at) const { return sqlite3_column_int64(statement_, at); }
    std::string ColumnBlob(int at) const {
        const void* bytes = sqlite3_column_blob(statement_, at);
        const int size = sqlite3_column_bytes(statement_, at);
        return bytes && size > 0 ? std::string(static_cast<const char*>(bytes), size)
                                 : std::string();
    }

private:
    sqlite3_stmt* statement_;
};

/// One transaction, rolled back unless committed.
class Transaction {
public:
    Transaction(Store& store, bool write) : store_(store), write_(write) {
        status_ = Run(write ? "BEGIN IMMEDIATE" : "BEGIN");
        open_ = status_ == win32::kSuccess;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (open_ && Run("ROLLBACK") != win32::kSuccess)
            sqlite3_exec(store_.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    long Status() const { return status_; }
    long Commit() {
        const long status = Run("COMMIT");
        if (status == win32::kSuccess) {
            open_ = false;
            if (write_)
                store_.Notify();
        }
        return status;
    }

private:
    // The statement prepared once (sql is one of the literals above).
    long Run(const char* sql) {
        sqlite3_stmt* const statement = store_.Statement(sql);
        if (!statement)
            return FromSqlite(sqlite3_errcode(store_.Db()));
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return FromSqlite(rc);
    }

    Store& store_;
    bool write_;
    bool open_ = false;
    long status_;
};

// A name checked and folded.
struct Name {
    std::string bytes;  // as the caller gave it (UTF-8)
    std::string folded; // FoldedName of its units
    std::size_t units = 0;
};

Name MakeName(const char* text, std::size_t size) {
    Name name;
    name.bytes.assign(text, size);
    const std::u16string units = Utf16FromUtf8(text, size);
    name.units = units.size();
    name.folded = FoldedName(units);
    return name;
}

// A subkey path split at its backslashes: a leading one is refused as
// Windows refuses it, runs of them and trailing ones are skipped.
long SplitPath(const char* subkey, std::vector<Name>& parts) {
    if (!subkey)
        return win32::kSuccess;
    if (subkey[0] == '\\')
        return win32::kBadPathname;
    const char* at = subkey;
    while (*at) {
        const char* end = std::strchr(at, '\\');
        const std::size_t length = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
        if (length > 0) {
            Name part = MakeName(at, length);
            if (part.units > kMaxKeyNameUnits)
                return kInvalidParameter;
            parts.push_back(std::move(part));
        }
        at += length;
        while (*at == '\\')
            ++at;
    }
    return win32::kSuccess;
}

std::vector<Name> Prefix(const char* path) {
    std::vector<Name> parts;
    SplitPath(path, parts);
    return parts;
}

// What a handle stands for once resolved: a store and a row (0 when a
// root's own key does not exist yet), the rights it grants, and for
// HKEY_USERS the user's name.
struct Target {
    Store* store = nullptr;
    std::int64_t id = 0;
    unsigned long access = 0;
    const std::vector<Name>* prefix = nullptr; // a root below the store's own root
    bool users = false;                        // HKEY_USERS itself
};

const std::vector<Name>& ClassesPrefix() {
    static const std::vector<Name> prefix = Prefix("Software\\Classes");
    return prefix;
}
const std::vector<Name>& ConfigPrefix() {
    static const std::vector<Name> prefix =
        Prefix("System\\CurrentControlSet\\Hardware Profiles\\Current");
    return prefix;
}
const Name& UserName() {
    static const Name name = [] {
        const passwd* entry = ::getpwuid(::getuid());
        const std::string text =
            entry && entry->pw_name ? entry->pw_name : std::to_string(::getuid());
        return MakeName(text.data(), text.size());
    }();
    return name;
}

long RootTarget(HKEY key, Target& target) {
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(key);
    switch (static_cast<std::uint32_t>(value)) {
    case 0x80000000u:
        target.store = &MachineStore();
        target.prefix = &ClassesPrefix();
        break;
    case 0x80000001u:
        target.store = &UserStore();
        target.id = kRootId;
        break;
    case 0x80000002u:
        target.store = &MachineStore();
        target.id = kRootId;
        break;
    case 0x80000003u:
        target.users = true;
        target.access = KEY_READ;
        return win32::kSuccess;
    case 0x80000005u:
        target.store = &MachineStore();
        target.prefix = &ConfigPrefix();
        break;
    case 0x80000006u:
        target.store = &DynamicStore();
        target.id = kRootId;
        break;
    default:
        return win32::kInvalidHandle;
    }
    target.access = KEY_ALL_ACCESS;
    return win32::kSuccess;
}

} // namespace

bool IsRoot(HKEY key) {
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(key);
    if (value != static_cast<std::intptr_t>(static_cast<std::int32_t>(value)))
        return false;
    const std::uint32_t low = static_cast<std::uint32_t>(value);
    return low >= 0x80000000u && low <= 0x80000006u && low != 0x80000004u;
}

namespace {

long Resolve(HKEY key, Target& target) {
    if (!key)
        return win32::kInvalidHandle;
    if (IsRoot(key))
        return RootTarget(key, target);
    OpenKeys& open = Handles();
    const std::lock_guard<std::mutex> hold(open.lock);
    if (open.keys.find(key) == open.keys.end())
        return win32::kInvalidHandle;
    target.store = key->store;
    target.id = key->id;
    target.access = key->access;
    return win32::kSuccess;
}

// The row of name below parent, 0 when there is none; the status of a
// failed query otherwise.
long FindChild(Store& store, std::int64_t parent, const Name& name, std::int64_t& id) {
    id = 0;
    Step find(store.Statement("SELECT id FROM keys WHERE parent=?1 AND fold=?2"));
    if (!find)
        return FromSqlite(sqlite3_errcode(store.Db()));
    find.Int(1, parent);
    find.Blob(2, name.folded);
    const int rc = find.Run();
    if (rc == SQLITE_ROW)
        id = find.ColumnInt(0);
    else if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    return win32::kSuccess;
}

// 1018 when the row of an open key has gone (deleted, by this process or
// another); the status of a failed query otherwise.
long CheckExists(Store& store, std::int64_t id) {
    Step find(store.Statement("SELECT 1 FROM keys WHERE id=?1"));
    if (!find)
        return FromSqlite(sqlite3_errcode(store.Db()));
    find.Int(1, id);
    const int rc = find.Run();
    if (rc == SQLITE_ROW)
        return win32::kSuccess;
    return rc == SQLITE_DONE ? win32::kKeyDeleted : FromSqlite(rc);
}

// Walks parts from the row start; id is the row reached or 0 when a part
// is missing (missing is then the number of parts not found).
long Walk(Store& store, std::int64_t start, const std::vector<Name>& parts, std::size_t from,
          std::int64_t& id, std::size_t& found) {
    id = start;
    found = from;
    for (; found < parts.size(); ++found) {
        std::int64_t next = 0;
        const long status = FindChild(store, id, parts[found], next);
        if (status != win32::kSuccess)
            return status;
        if (!next)
            return win32::kSuccess;
        id = next;
    }
    return win32::kSuccess;
}

// The depth of row id below its store's root.
long Depth(Store& store, std::int64_t id, unsigned& depth) {
    Step up(store.Statement("WITH RECURSIVE up(id, n) AS (SELECT ?1, 0 UNION ALL"
                            " SELECT k.parent, up.n + 1 FROM keys k JOIN up ON k.id = up.id"
                            " WHERE k.parent IS NOT NULL) SELECT max(n) FROM up"));
    if (!up)
        return FromSqlite(sqlite3_errcode(store.Db()));
    up.Int(1, id);
    const int rc = up.Run();
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    depth = static_cast<unsigned>(up.ColumnInt(0));
    return win32::kSuccess;
}

// Records a change of the key's values (values) or subkeys (names) in its
// write time (strictly later than before, whatever the clock does) and its
// change counts, which watches compare; 1018 when the key has gone. The
// counts of a tree never fall: a deleted subtree's are added to its parent.
long Touch(Store& store, std::int64_t id, std::int64_t values, std::int64_t names) {
    Step touch(store.Statement("UPDATE keys SET written=max(?2, written + 1), vseq=vseq + ?3,"
                               " sseq=sseq + ?4 WHERE id=?1"));
    if (!touch)
        return FromSqlite(sqlite3_errcode(store.Db()));
    touch.Int(1, id);
    touch.Int(2, static_cast<std::int64_t>(Now()));
    touch.Int(3, values);
    touch.Int(4, names);
    const int rc = touch.Run();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    return sqlite3_changes(store.Db()) == 0 ? win32::kKeyDeleted : win32::kSuccess;
}

// The change counts of row id, summed over its tree with tree; 1018 when
// the row has gone.
long Counts(Store& store, std::int64_t id, bool tree, std::int64_t& values, std::int64_t& names) {
    Step count(store.Statement(
        tree ? "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k"
               " JOIN sub ON k.parent = sub.id) SELECT count(*), coalesce(sum(vseq), 0),"
               " coalesce(sum(sseq), 0) FROM keys WHERE id IN sub"
             : "SELECT count(*), vseq, sseq FROM keys WHERE id=?1"));
    if (!count)
        return FromSqlite(sqlite3_errcode(store.Db()));
    count.Int(1, id);
    const int rc = count.Run();
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    if (count.ColumnInt(0) == 0)
        return win32::kKeyDeleted;
    values = count.ColumnInt(1);
    names = count.ColumnInt(2);
    return win32::kSuccess;
}

long TreeCounts(Store& store, std::int64_t id, std::int64_t& values, std::int64_t& names) {
    return Counts(store, id, true, values, names);
}

// The rights a key is opened with: the generic ones mapped as Windows maps
// them, the view bits dropped.
unsigned long Granted(unsigned long access) {
    unsigned long granted = access & ~static_cast<unsigned long>(KEY_WOW64_RES);
    if (granted & kGenericRead)
        granted |= KEY_READ;
    if (granted & kGenericWrite)
        granted |= KEY_WRITE;
    if (granted & kGenericExecute)
        granted |= KEY_EXECUTE;
    if (granted & (kGenericAll | kMaximumAllowed))
        granted |= KEY_ALL_ACCESS;
    return granted & 0x00FFFFFFul;
}

long NewHandle(Store* store, std::int64_t id, unsigned long access, HKEY* out) {
    HKEY key = new (std::nothrow) HKEY__{store, id, access};
    if (!key)
        return win32::kNotEnoughMemory;
    OpenKeys& open = Handles();
    try {
        const std::lock_guard<std::mutex> hold(open.lock);
        open.keys.insert(key);
    } catch (...) {
        delete key;
        return win32::kNotEnoughMemory;
    }
    *out = key;
    return win32::kSuccess;
}

// Opens (or with create, makes) subkey below parent. A key made gets the
// class text; an existing one keeps its own.
long OpenOrCreate(HKEY parent, const char* subkey, const char* class_name, unsigned long access,
                  bool create, HKEY* out) {
    *out = nullptr;
    Target target;
    long status = Resolve(parent, target);
    if (status != win32::kSuccess)
        return status;
    std::vector<Name> parts;
    status = SplitPath(subkey, parts);
    if (status != win32::kSuccess)
        return status;
    unsigned long granted = Granted(access);
    if (target.users) {
        // HKEY_USERS: the user's own name leads to HKEY_CURRENT_USER.
        if (parts.empty()) {
            if (granted & kWriteRights)
                return win32::kAccessDenied;
            *out = parent;
            return win32::kSuccess;
        }
        if (parts.front().folded != UserName().folded)
            return create ? win32::kAccessDenied : win32::kFileNotFound;
        parts.erase(parts.begin());
        target = Target();
        RootTarget(HKEY_CURRENT_USER, target);
        if (parts.empty()) {
            *out = HKEY_CURRENT_USER;
            return win32::kSuccess;
        }
    }
    Store& store = *target.store;
    const std::lock_guard<std::mutex> hold(store.lock);
    const bool ready = store.Ready();
    if ((access & kMaximumAllowed) && !store.Writable())
        granted &= ~kWriteRights; // what is allowed: reading
    if ((granted & kWriteRights) && !store.Writable())
        return win32::kAccessDenied;
    if (ready && store.Broken() != win32::kSuccess)
        return store.Broken();
    if (parts.empty() && IsRoot(parent)) {
        *out = parent; // the root itself, as Windows gives it back
        return win32::kSuccess;
    }
    std::int64_t start = target.id;
    if (target.prefix) {
        // A root below the store's own: its path comes first.
        std::vector<Name> whole(*target.prefix);
        whole.insert(whole.end(), parts.begin(), parts.end());
        parts = std::move(whole);
        start = kRootId;
    }
    if (!ready)
        return create ? win32::kAccessDenied : win32::kFileNotFound;

    Transaction transaction(store, create);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    if (start != kRootId && (status = CheckExists(store, start)) != win32::kSuccess)
        return status;
    std::int64_t id = 0;
    std::size_t found = 0;
    status = Walk(store, start, parts, 0, id, found);
    if (status != win32::kSuccess)
        return status;
    if (found < parts.size()) {
        if (!create)
            return win32::kFileNotFound;
        unsigned depth = 0;
        if ((status = Depth(store, id, depth)) != win32::kSuccess)
            return status;
        if (depth + (parts.size() - found) > kMaxDepth)
            return kInvalidParameter;
        const std::string classText = class_name ? class_name : "";
        const std::size_t classUnits = Utf16FromUtf8(classText.data(), classText.size()).size();
        const std::int64_t written = static_cast<std::int64_t>(Now());
        if ((status = Touch(store, id, 0, 1)) != win32::kSuccess)
            return status;
        for (; found < parts.size(); ++found) {
            Step insert(
                store.Statement("INSERT INTO keys(parent, fold, name, units, class,"
                                " class_units, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
            if (!insert)
                return FromSqlite(sqlite3_errcode(store.Db()));
            insert.Int(1, id);
            insert.Blob(2, parts[found].folded);
            insert.Blob(3, parts[found].bytes);
            insert.Int(4, static_cast<std::int64_t>(parts[found].units));
            // Only the last key made takes the class text.
            const bool last = found + 1 == parts.size();
            insert.Blob(5, last ? classText : std::string());
            insert.Int(6, last ? static_cast<std::int64_t>(classUnits) : 0);
            insert.Int(7, written);
            const int rc = insert.Run();
            if (rc != SQLITE_DONE)
                return FromSqlite(rc);
            id = sqlite3_last_insert_rowid(store.Db());
        }
        if ((status = transaction.Commit()) != win32::kSuccess)
            return status;
    }
    return NewHandle(&store, id, granted, out);
}

// Resolves a key for a value or information call: the store locked, the
// row checked. id 0 with success stands for a root whose key does not exist
// yet (it reads as empty).
class Access {
public:
    Access(HKEY key, unsigned long needed) {
        status_ = Resolve(key, target_);
        if (status_ != win32::kSuccess)
            return;
        if ((target_.access & needed) != needed) {
            status_ = win32::kAccessDenied;
            return;
        }
        if (target_.users)
            return;
        hold_ = std::unique_lock<std::mutex>(target_.store->lock);
        if (!target_.store->Ready()) {
            target_.id = 0;
            return;
        }
        if (target_.store->Broken() != win32::kSuccess) {
            status_ = target_.store->Broken();
            return;
        }
    }
    long Status() const { return status_; }
    Store& Where() const { return *target_.store; }
    /// True when the key's row is known without a look (not a root below
    /// the store's own).
    bool Direct() const { return !target_.prefix; }
    std::int64_t Id() const { return target_.id; }
    bool Users() const { return target_.users; }
    bool Ready() const { return target_.store && target_.store->Db(); }

    /// Inside a transaction: the row, checked (1018 when deleted), or, for a
    /// root below the store's own, found (0 when it is not there); with
    /// make, made.
    long Row(std::int64_t& id, bool make = false) {
        id = 0;
        if (!Ready())
            return win32::kSuccess;
        Store& store = *target_.store;
        if (!target_.prefix) {
            id = target_.id;
            return id == kRootId ? win32::kSuccess : CheckExists(store, id);
        }
        std::size_t found = 0;
        long status = Walk(store, kRootId, *target_.prefix, 0, id, found);
        if (status != win32::kSuccess || found == target_.prefix->size() || !make) {
            if (found < target_.prefix->size())
                id = 0;
            return status;
        }
        for (; found < target_.prefix->size(); ++found) {
            Step insert(
                store.Statement("INSERT INTO keys(parent, fold, name, units, class,"
                                " class_units, written) VALUES(?1, ?2, ?3, ?4, x'', 0, ?5)"));
            if (!insert)
                return FromSqlite(sqlite3_errcode(store.Db()));
            const Name& part = (*target_.prefix)[found];
            insert.Int(1, id);
            insert.Blob(2, part.folded);
            insert.Blob(3, part.bytes);
            insert.Int(4, static_cast<std::int64_t>(part.units));
            insert.Int(5, static_cast<std::int64_t>(Now()));
            const int rc = insert.Run();
            if (rc != SQLITE_DONE)
                return FromSqlite(rc);
            id = sqlite3_last_insert_rowid(store.Db());
        }
        return win32::kSuccess;
    }

private:
    Target target_;
    long status_;
    std::unique_lock<std::mutex> hold_;
};

// Copies what a value holds to the caller as RegQueryValueExA does: texts
// as UTF-8 (with a NUL after them when there is room and they lack one),
// everything else as stored.
long GiveData(unsigned long type, const std::string& stored, unsigned char* data,
              unsigned long* size) {
    if (stored.size() > kMaxValueData)
        return kRegistryCorrupt;
    const std::string given =
        IsStringType(type)
            ? Utf8FromUtf16le(reinterpret_cast<const unsigned char*>(stored.data()), stored.size())
            : stored;
    if (!size)
        return data ? kInvalidParameter : win32::kSuccess;
    const unsigned long room = *size;
    *size = static_cast<unsigned long>(given.size());
    if (!data)
        return win32::kSuccess;
    if (given.size() > room)
        return win32::kMoreData;
    if (!given.empty())
        std::memcpy(data, given.data(), given.size());
    if (IsStringType(type) && given.size() < room && (given.empty() || given.back() != '\0'))
        data[given.size()] = 0;
    return win32::kSuccess;
}

// A text into a caller's buffer of *size bytes (room for the NUL counted):
// on success *size is its length; ERROR_MORE_DATA when it does not fit.
long GiveText(const std::string& text, char* buffer, unsigned long* size) {
    if (!size)
        return buffer ? kInvalidParameter : win32::kSuccess;
    if (!buffer) {
        *size = static_cast<unsigned long>(text.size());
        return win32::kSuccess;
    }
    if (text.size() + 1 > *size) {
        *size = static_cast<unsigned long>(text.size() + 1);
        return win32::kMoreData;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *size = static_cast<unsigned long>(text.size());
    return win32::kSuccess;
}

Name ValueName(const char* name) {
    return name ? MakeName(name, std::strlen(name)) : Name();
}

} // namespace

long OpenKey(HKEY parent, const char* subkey, unsigned long access, HKEY* out) {
    if (!out)
        return kInvalidParameter;
    return OpenOrCreate(parent, subkey, nullptr, access, false, out);
}

long CreateKey(HKEY parent, const char* subkey, const char* class_name, unsigned long access,
               HKEY* out) {
    if (!out)
        return kInvalidParameter;
    return OpenOrCreate(parent, subkey, class_name, access, true, out);
}

void CloseKey(HKEY key) {
    if (!key || IsRoot(key))
        return;
    OpenKeys& open = Handles();
    {
        const std::lock_guard<std::mutex> hold(open.lock);
        if (open.keys.erase(key) == 0)
            return;
    }
    delete key;
}

long QueryValue(HKEY key, const char* name, unsigned long* type, unsigned char* data,
                unsigned long* size) {
    Access at(key, KEY_QUERY_VALUE);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (at.Users() || !at.Ready())
        return win32::kFileNotFound;
    const Name value = ValueName(name);
    Store& store = at.Where();
    if (at.Direct()) {
        // One statement, so one read of the store: the key's row (none: it
        // was deleted) and its value, if any.
        Step find(store.Statement("SELECT v.type, v.data FROM keys k LEFT JOIN vals v"
                                  " ON v.key = k.id AND v.fold = ?2 WHERE k.id = ?1"));
        if (!find)
            return FromSqlite(sqlite3_errcode(store.Db()));
        find.Int(1, at.Id());
        find.Blob(2, value.folded);
        const int rc = find.Run();
        if (rc == SQLITE_DONE)
            return win32::kKeyDeleted;
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        if (sqlite3_column_type(*find, 0) == SQLITE_NULL)
            return win32::kFileNotFound;
        const unsigned long storedType = static_cast<std::uint32_t>(find.ColumnInt(0));
        if (type)
            *type = storedType;
        return GiveData(storedType, find.ColumnBlob(1), data, size);
    }
    std::int64_t id = 0;
    Transaction transaction(store, false);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    long status = at.Row(id);
    if (status != win32::kSuccess)
        return status;
    if (!id)
        return win32::kFileNotFound;
    Step find(store.Statement("SELECT type, data FROM vals WHERE key=?1 AND fold=?2"));
    if (!find)
        return FromSqlite(sqlite3_errcode(store.Db()));
    find.Int(1, id);
    find.Blob(2, value.folded);
    const int rc = find.Run();
    if (rc == SQLITE_DONE)
        return win32::kFileNotFound;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    const unsigned long storedType = static_cast<std::uint32_t>(find.ColumnInt(0));
    if (type)
        *type = storedType;
    return GiveData(storedType, find.ColumnBlob(1), data, size);
}

long SetValue(HKEY key, const char* name, unsigned long type, const unsigned char* data,
              unsigned long size) {
    Access at(key, KEY_SET_VALUE);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (at.Users() || !at.Ready())
        return win32::kAccessDenied;
    if (!data && size > 0)
        return 998; // ERROR_NOACCESS, as Windows says for a null buffer with a size
    const Name value = ValueName(name);
    if (value.units > kMaxValueNameUnits)
        return kNameTooLong;
    const std::string stored = IsStringType(type)
                                   ? Utf16leFromUtf8(reinterpret_cast<const char*>(data), size)
                                   : std::string(reinterpret_cast<const char*>(data), size);
    if (stored.size() > kMaxValueData)
        return win32::kNotEnoughMemory;
    Store& store = at.Where();
    Transaction transaction(store, true);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    std::int64_t id = at.Id();
    long status = at.Direct() ? win32::kSuccess : at.Row(id, true);
    if (status != win32::kSuccess)
        return status;
    // The touch also finds a key that was deleted.
    if ((status = Touch(store, id, 1, 0)) != win32::kSuccess)
        return status;
    // An existing value keeps its name and its place.
    Step upsert(store.Statement(
        "INSERT INTO vals(key, fold, name, units, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
        " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data"));
    if (!upsert)
        return FromSqlite(sqlite3_errcode(store.Db()));
    upsert.Int(1, id);
    upsert.Blob(2, value.folded);
    upsert.Blob(3, value.bytes);
    upsert.Int(4, static_cast<std::int64_t>(value.units));
    upsert.Int(5, static_cast<std::int64_t>(type & 0xFFFFFFFFul));
    upsert.Blob(6, stored.data(), stored.size());
    const int rc = upsert.Run();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    return transaction.Commit();
}

long DeleteValue(HKEY key, const char* name) {
    Access at(key, KEY_SET_VALUE);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (at.Users() || !at.Ready())
        return at.Users() ? win32::kAccessDenied : win32::kFileNotFound;
    const Name value = ValueName(name);
    Store& store = at.Where();
    Transaction transaction(store, true);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    std::int64_t id = 0;
    long status = at.Row(id);
    if (status != win32::kSuccess)
        return status;
    if (!id)
        return win32::kFileNotFound;
    Step erase(store.Statement("DELETE FROM vals WHERE key=?1 AND fold=?2"));
    if (!erase)
        return FromSqlite(sqlite3_errcode(store.Db()));
    erase.Int(1, id);
    erase.Blob(2, value.folded);
    const int rc = erase.Run();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    if (sqlite3_changes(store.Db()) == 0)
        return win32::kFileNotFound;
    if ((status = Touch(store, id, 1, 0)) != win32::kSuccess)
        return status;
    return transaction.Commit();
}

long EnumValue(HKEY key, unsigned long index, char* name, unsigned long* name_size,
               unsigned long* type, unsigned char* data, unsigned long* data_size) {
    Access at(key, KEY_QUERY_VALUE);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (at.Users() || !at.Ready())
        return win32::kNoMoreItems;
    if (!name || !name_size)
        return kInvalidParameter;
    Store& store = at.Where();
    Transaction transaction(store, false);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    std::int64_t id = 0;
    const long status = at.Row(id);
    if (status != win32::kSuccess)
        return status;
    if (!id)
        return win32::kNoMoreItems;
    // Values in the order they were first written, as Windows keeps them.
    Step find(store.Statement(
        "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2"));
    if (!find)
        return FromSqlite(sqlite3_errcode(store.Db()));
    find.Int(1, id);
    find.Int(2, static_cast<std::int64_t>(index));
    const int rc = find.Run();
    if (rc == SQLITE_DONE)
        return win32::kNoMoreItems;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    const long named = GiveText(find.ColumnBlob(0), name, name_size);
    if (named != win32::kSuccess)
        return named;
    const unsigned long storedType = static_cast<std::uint32_t>(find.ColumnInt(1));
    if (type)
        *type = storedType;
    return GiveData(storedType, find.ColumnBlob(2), data, data_size);
}

long EnumKey(HKEY key, unsigned long index, char* name, unsigned long* name_size, char* class_name,
             unsigned long* class_size, std::uint64_t* written) {
    Access at(key, KEY_ENUMERATE_SUB_KEYS);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (!name || !name_size)
        return kInvalidParameter;
    if (at.Users()) {
        if (index > 0)
            return win32::kNoMoreItems;
        const long named = GiveText(UserName().bytes, name, name_size);
        if (named == win32::kSuccess && class_name && class_size)
            return GiveText(std::string(), class_name, class_size);
        return named;
    }
    if (!at.Ready())
        return win32::kNoMoreItems;
    Store& store = at.Where();
    Transaction transaction(store, false);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    std::int64_t id = 0;
    const long status = at.Row(id);
    if (status != win32::kSuccess)
        return status;
    if (!id)
        return win32::kNoMoreItems;
    // Subkeys in the order of their folded names, as Windows sorts them.
    Step find(store.Statement("SELECT name, class, written FROM keys WHERE parent=?1"
                              " ORDER BY fold LIMIT 1 OFFSET ?2"));
    if (!find)
        return FromSqlite(sqlite3_errcode(store.Db()));
    find.Int(1, id);
    find.Int(2, static_cast<std::int64_t>(index));
    const int rc = find.Run();
    if (rc == SQLITE_DONE)
        return win32::kNoMoreItems;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc);
    const long named = GiveText(find.ColumnBlob(0), name, name_size);
    if (named != win32::kSuccess)
        return named;
    if (class_name && class_size) {
        const long classed = GiveText(find.ColumnBlob(1), class_name, class_size);
        if (classed != win32::kSuccess)
            return classed;
    }
    if (written)
        *written = static_cast<std::uint64_t>(find.ColumnInt(2));
    return win32::kSuccess;
}

long QueryInfoKey(HKEY key, char* class_name, unsigned long* class_size, KeyInfo* info) {
    Access at(key, KEY_QUERY_VALUE);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    KeyInfo result;
    std::string classText;
    if (at.Users()) {
        result.subkeys = 1;
        result.longestSubkeyName = static_cast<unsigned long>(UserName().units);
    } else if (at.Ready()) {
        Store& store = at.Where();
        Transaction transaction(store, false);
        if (transaction.Status() != win32::kSuccess)
            return transaction.Status();
        std::int64_t id = 0;
        const long status = at.Row(id);
        if (status != win32::kSuccess)
            return status;
        if (id) {
            Step self(store.Statement("SELECT class, written FROM keys WHERE id=?1"));
            Step keys(store.Statement("SELECT count(*), max(units), max(class_units) FROM keys"
                                      " WHERE parent=?1"));
            Step vals(store.Statement("SELECT count(*), max(units), max(length(data)) FROM vals"
                                      " WHERE key=?1"));
            if (!self || !keys || !vals)
                return FromSqlite(sqlite3_errcode(store.Db()));
            self.Int(1, id);
            keys.Int(1, id);
            vals.Int(1, id);
            int rc = self.Run();
            if (rc != SQLITE_ROW)
                return rc == SQLITE_DONE ? win32::kKeyDeleted : FromSqlite(rc);
            classText = self.ColumnBlob(0);
            result.written = static_cast<std::uint64_t>(self.ColumnInt(1));
            if ((rc = keys.Run()) != SQLITE_ROW || (rc = vals.Run()) != SQLITE_ROW)
                return FromSqlite(rc);
            result.subkeys = static_cast<unsigned long>(keys.ColumnInt(0));
            result.longestSubkeyName = static_cast<unsigned long>(keys.ColumnInt(1));
            result.longestSubkeyClass = static_cast<unsigned long>(keys.ColumnInt(2));
            result.values = static_cast<unsigned long>(vals.ColumnInt(0));
            result.longestValueName = static_cast<unsigned long>(vals.ColumnInt(1));
            result.longestData = static_cast<unsigned long>(vals.ColumnInt(2));
        }
    }
    if (class_size) {
        const long classed = GiveText(classText, class_name, class_size);
        if (classed != win32::kSuccess)
            return classed;
    }
    if (info)
        *info = result;
    return win32::kSuccess;
}

namespace {

// Deletes subkey below key: alone when it has no subkeys, or with its tree.
long Delete(HKEY key, const char* subkey, bool tree) {
    if (!subkey)
        return kInvalidParameter;
    HKEY opened = nullptr;
    long status = OpenKey(key, subkey, kDelete | KEY_ENUMERATE_SUB_KEYS, &opened);
    if (status != win32::kSuccess)
        return status;
    if (IsRoot(opened))
        return win32::kAccessDenied; // a root is never deleted
    Store& store = *opened->store;
    const std::int64_t id = opened->id;
    CloseKey(opened);
    const std::lock_guard<std::mutex> hold(store.lock);
    Transaction transaction(store, true);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    Step parent(store.Statement("SELECT parent FROM keys WHERE id=?1"));
    Step children(store.Statement("SELECT 1 FROM keys WHERE parent=?1 LIMIT 1"));
    Step erase(store.Statement("DELETE FROM keys WHERE id=?1"));
    if (!parent || !children || !erase)
        return FromSqlite(sqlite3_errcode(store.Db()));
    parent.Int(1, id);
    int rc = parent.Run();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? win32::kFileNotFound : FromSqlite(rc);
    const std::int64_t above = parent.ColumnInt(0);
    if (above == 0)
        return win32::kAccessDenied;
    children.Int(1, id);
    rc = children.Run();
    if (rc == SQLITE_ROW && !tree)
        return win32::kAccessDenied; // Windows keeps a key that has subkeys
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return FromSqlite(rc);
    // What the tree's counts held goes to the parent, so that a watch of a
    // tree above sees its counts grow.
    std::int64_t values = 0, names = 0;
    if ((status = TreeCounts(store, id, values, names)) != win32::kSuccess)
        return status;
    // The subkeys and values go with it (ON DELETE CASCADE).
    erase.Int(1, id);
    rc = erase.Run();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    if ((status = Touch(store, above, values, names + 1)) != win32::kSuccess)
        return status;
    return transaction.Commit();
}

} // namespace

long DeleteKey(HKEY key, const char* subkey) {
    return Delete(key, subkey, false);
}

long ChangeCounts(HKEY key, bool tree, std::int64_t& values, std::int64_t& names) {
    values = names = 0;
    Access at(key, 0);
    if (at.Status() != win32::kSuccess)
        return at.Status();
    if (at.Users() || !at.Ready())
        return win32::kSuccess;
    Store& store = at.Where();
    Transaction transaction(store, false);
    if (transaction.Status() != win32::kSuccess)
        return transaction.Status();
    std::int64_t id = 0;
    const long status = at.Row(id);
    if (status != win32::kSuccess || !id)
        return status;
    return Counts(store, id, tree, values, names);
}

std::atomic<std::uint32_t>* ChangeWord(HKEY key, bool& privateWord) {
    privateWord = false;
    Target target;
    if (Resolve(key, target) != win32::kSuccess || target.users)
        return nullptr;
    const std::lock_guard<std::mutex> hold(target.store->lock);
    return target.store->Word(privateWord);
}

long DeleteTree(HKEY key, const char* subkey) {
    return Delete(key, subkey, true);
}

} // namespace di::detail::posixreg
