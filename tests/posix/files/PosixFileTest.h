// Test support for the file tests on POSIX systems: a directory of the
// test's own (made by mkdtemp below /tmp, named after the test), removed
// with everything in it, read-only files and folders included, when the
// test ends; and small readers of what is on disk.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ditest {

class PosixFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("DITest-") + info->test_suite_name() + "-" + info->name();
        for (char& c : leaf)
            if (c == '/')
                c = '_';
        const std::string name = "/tmp/" + leaf + "-XXXXXX";
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        ASSERT_NE(nullptr, ::mkdtemp(buffer.data())) << name << ": " << errno;
        dir_ = buffer.data();
    }

    void TearDown() override { RemoveTree(dir_); }

    /// Removes path with everything below it (links as links).
    static void RemoveTree(const std::string& path) {
        if (path.empty())
            return;
        // Folders a test made read-only must let their entries go.
        ::nftw(
            path.c_str(),
            [](const char* p, const struct stat* s, int type, struct FTW*) {
                if (type == FTW_D)
                    ::chmod(p, s->st_mode | S_IRWXU);
                return 0;
            },
            16, FTW_PHYS);
        ::nftw(
            path.c_str(),
            [](const char* p, const struct stat*, int type, struct FTW*) {
                if (type == FTW_DP)
                    ::rmdir(p);
                else
                    ::unlink(p);
                return 0;
            },
            16, FTW_PHYS | FTW_DEPTH);
    }

    /// The names in the test's directory.
    std::vector<std::string> Files() const { return Entries(dir_); }

    static std::vector<std::string> Entries(const std::string& dir) {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return names;
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
        return names;
    }

    /// Whether the name exists (a link counts, whatever it points to).
    static bool Exists(const std::string& path) {
        struct stat s;
        return ::lstat(path.c_str(), &s) == 0;
    }

    /// Whether name is dir, '/', "DI", eight upper-case hexadecimal digits
    /// and ".tmp".
    static bool IsTempName(const std::string& name, const std::string& dir) {
        const std::string head = dir + "/DI";
        if (name.size() != head.size() + 12 || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        for (std::size_t i = head.size(); i < head.size() + 8; ++i)
            if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F')))
                return false;
        return true;
    }

    /// The permission bits of path (-1 when it cannot be read).
    static int Mode(const std::string& path) {
        struct stat s;
        return ::lstat(path.c_str(), &s) == 0 ? static_cast<int>(s.st_mode & 07777) : -1;
    }

    /// Makes (or empties) path and writes text to it.
    static void Write(const std::string& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path << ": " << errno;
        const ssize_t n = ::write(fd, text.data(), text.size());
        ::close(fd);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), n) << path;
    }

    /// The whole contents of a file (read whatever its permissions say,
    /// which root may); fails the test when it cannot be read.
    static std::string Contents(const std::string& path) {
        std::string data;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ADD_FAILURE() << "cannot read " << path << ": " << errno;
            return data;
        }
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return data;
    }

    std::string dir_;
};

/// Sets an environment variable for a test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

} // namespace ditest
