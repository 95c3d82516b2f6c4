// Owners of the POSIX resources the platform layer holds: a file
// descriptor, a mapping, a dlopen module. Each closes once (UniqueResource)
// and keeps errno across a close the caller did not ask to hear about, so an
// error path can close first and report the system's errno after.
#pragma once

#include "internal/UniqueResource.h"

#include <cerrno>
#include <cstddef>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace di::detail {

/// Keeps errno as it was across its lifetime.
class ErrnoKeeper {
public:
    ErrnoKeeper() noexcept : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

struct FileDescriptorTraits {
    using pointer = int;
    using ErrorKeeper = ErrnoKeeper;
    static int Invalid() noexcept { return -1; }
    static bool IsValid(int fd) noexcept { return fd >= 0; }
    /// close() releases the descriptor even when it reports EINTR: never
    /// closed twice.
    static bool Close(int fd) noexcept { return ::close(fd) == 0 || errno == EINTR; }
};

struct DlModuleTraits {
    using pointer = void*;
    using ErrorKeeper = ErrnoKeeper;
    static void* Invalid() noexcept { return nullptr; }
    static bool IsValid(void* module) noexcept { return module != nullptr; }
    static bool Close(void* module) noexcept { return ::dlclose(module) == 0; }
};

using OwnedFd = UniqueResource<FileDescriptorTraits>;
using OwnedDlModule = UniqueResource<DlModuleTraits>;

/// A whole mapping (mmap's address and length), unmapped once.
class OwnedMapping {
public:
    OwnedMapping() noexcept = default;
    OwnedMapping(void* address, std::size_t length) noexcept : address_(address), length_(length) {}
    OwnedMapping(OwnedMapping&& other) noexcept : address_(other.address_), length_(other.length_) {
        other.address_ = MAP_FAILED;
        other.length_ = 0;
    }
    OwnedMapping& operator=(OwnedMapping&& other) noexcept {
        if (this != &other) {
            Reset();
            address_ = other.address_;
            length_ = other.length_;
            other.address_ = MAP_FAILED;
            other.length_ = 0;
        }
        return *this;
    }
    OwnedMapping(const OwnedMapping&) = delete;
    OwnedMapping& operator=(const OwnedMapping&) = delete;
    ~OwnedMapping() { Reset(); }

    /// The mapping's first byte (MAP_FAILED when empty) and its length.
    void* Get() const noexcept { return address_; }
    std::size_t Length() const noexcept { return length_; }
    explicit operator bool() const noexcept { return address_ != MAP_FAILED; }
    /// Unmaps what is held; empty afterwards.
    void Reset() noexcept {
        if (address_ != MAP_FAILED) {
            const ErrnoKeeper keep;
            ::munmap(address_, length_);
        }
        address_ = MAP_FAILED;
        length_ = 0;
    }

private:
    void* address_ = MAP_FAILED;
    std::size_t length_ = 0;
};

} // namespace di::detail
