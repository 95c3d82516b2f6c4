// The POSIX registry against SQLite used directly: one DWORD read and one
// DWORD write through DIRegKey (handle check, name folding, the key's row
// checked, a transaction for the write) against one prepared statement of
// the same schema on a store of the same settings (WAL, synchronous=NORMAL),
// the least a caller keeping settings in SQLite would do. Both stores live
// in a folder of their own, made for the run.
#include "di/DIRegKey.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The run's folder: XDG_CONFIG_HOME points there before the library's first
// registry call, so the per-user store is made in it.
const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/di-registry-bench-XXXXXX";
        const char* made = mkdtemp(name);
        const std::string path = made ? made : "/tmp";
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

DIRegKey BenchKey() {
    Folder();
    return DIRegKey(DIRegKey::CurrentUser(), "Software\\DIBench", KEY_ALL_ACCESS, "", nullptr);
}

// A store of the library's schema, reached with SQLite's own calls.
class RawStore {
public:
    RawStore() {
        const std::string path = Folder() + "/raw.db";
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " key INTEGER NOT NULL, fold BLOB NOT NULL, name BLOB NOT NULL,"
                     " units INTEGER NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                     " UNIQUE(key, fold))",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO vals(key, fold, name, units, type, data)"
                           " VALUES(2, x'004E', 'n', 1, 4, ?1) ON CONFLICT(key, fold)"
                           " DO UPDATE SET type=excluded.type, data=excluded.data",
                           -1, &write_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT type, data FROM vals WHERE key=2 AND fold=x'004E'", -1,
                           &read_, nullptr);
    }
    ~RawStore() {
        sqlite3_finalize(write_);
        sqlite3_finalize(read_);
        sqlite3_close(db_);
    }
    bool Write(std::uint32_t value) {
        sqlite3_bind_blob(write_, 1, &value, sizeof value, SQLITE_STATIC);
        const bool done = sqlite3_step(write_) == SQLITE_DONE;
        sqlite3_reset(write_);
        return done;
    }
    bool Read(std::uint32_t& value) {
        bool found = false;
        if (sqlite3_step(read_) == SQLITE_ROW && sqlite3_column_int(read_, 0) == 4 &&
            sqlite3_column_bytes(read_, 1) == sizeof value) {
            std::memcpy(&value, sqlite3_column_blob(read_, 1), sizeof value);
            found = true;
        }
        sqlite3_reset(read_);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
};

void DwordWriteDi(benchmark::State& state) {
    DIRegKey key = BenchKey();
    unsigned long i = 0;
    for (auto _ : state)
        if (!key.Write("n", ++i))
            state.SkipWithError("write failed");
}

void DwordWriteSqlite(benchmark::State& state) {
    RawStore store;
    std::uint32_t i = 0;
    for (auto _ : state)
        if (!store.Write(++i))
            state.SkipWithError("write failed");
}

void DwordReadDi(benchmark::State& state) {
    DIRegKey key = BenchKey();
    key.Write("n", 7ul);
    unsigned long value = 0;
    for (auto _ : state) {
        if (!key.Read("n", value))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
}

void DwordReadSqlite(benchmark::State& state) {
    RawStore store;
    store.Write(7);
    std::uint32_t value = 0;
    for (auto _ : state) {
        if (!store.Read(value))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(value);
    }
}

} // namespace

BENCHMARK(DwordWriteDi)->Name("registry/dword_write/di");
BENCHMARK(DwordWriteSqlite)->Name("registry/dword_write/sqlite");
BENCHMARK(DwordReadDi)->Name("registry/dword_read/di");
BENCHMARK(DwordReadSqlite)->Name("registry/dword_read/sqlite");
