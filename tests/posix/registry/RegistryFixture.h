// Test support for the POSIX registry: each test has its own key,
// HKEY_CURRENT_USER\Software\DITest\<suite>.<test>, made before the test and
// deleted with its tree after it; and the partner program, run as a second
// process with its output read back, every wait bounded.
#pragma once

#include "di/DIRegKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/types.h>

namespace ditest {

/// Reaches the protected members of DIRegKey.
class KeyAccess : public DIRegKey {
public:
    explicit KeyAccess(HKEY root) : DIRegKey(root) {}
    explicit KeyAccess(const DIRegKey& key) : DIRegKey(key) {}
    using DIRegKey::Key;
    static HKEY KeyOf(const DIRegKey& key) { return KeyAccess(key).Key(); }
};

class PosixRegistryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The test's key below HKEY_CURRENT_USER, as a path.
    const std::string& Path() const { return path_; }
    /// The test's key, opened with full access.
    DIRegKey Key() const {
        return DIRegKey(DIRegKey::CurrentUser(), path_.c_str(), KEY_ALL_ACCESS);
    }

private:
    std::string path_;
};

/// What a partner run gave: its exit code (-1 when it did not end in time
/// or was killed) and its standard output.
struct PartnerResult {
    int exitCode = -1;
    std::string output;
};

/// Runs the partner with arguments, extra environment entries (NAME=VALUE)
/// added, and waits for it (at most 60 s).
PartnerResult RunPartner(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});

/// Starts the partner with arguments and extra environment entries; its
/// descriptor 3 is the write end of a pipe whose read end is returned in
/// reportRead.
pid_t StartPartner(const std::vector<std::string>& arguments, int& reportRead,
                   const std::vector<std::string>& environment = {});

/// Waits (at most 60 s) for a started partner; its exit code, or -1 when
/// it was killed or did not end in time.
int WaitPartner(pid_t pid);

/// The file of the per-user store.
std::string UserStoreFile();

} // namespace ditest
