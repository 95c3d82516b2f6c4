#include "internal/posix/SharedObject.h"

#include "internal/posix/DescriptorIo.h"
#include "internal/posix/ObjectName.h"
#include "internal/posix/PosixHandles.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace di::detail {

namespace {

constexpr const char* kDirectory = "/dev/shm";
constexpr std::uint32_t kMagic = 0x4F534944; // "DISO"
// The layout's version and the pointer size: a 32-bit process's object
// (whose pthread types differ) is not one this process can use.
constexpr std::uint32_t kLayout = 0x00010000u | static_cast<std::uint32_t>(sizeof(void*));

struct Header {
    std::uint32_t magic;
    std::uint32_t layout;
    std::uint32_t kind;
    std::uint32_t nameLength;
    char name[kMaxObjectName + 2];
};
static_assert(sizeof(Header) <= kSharedStateOffset, "the header fits before the state");

// This process's named objects by file name, one each. References to named
// objects change under the lock, so that an opener never finds one that is
// closing.
struct Registry {
    std::mutex lock;
    std::map<std::string, SharedWaitable*> objects;
};

Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

int Directory() {
    static const int fd = open(kDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

unsigned long CodeOf(int error) {
    switch (error) {
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
        return kErrorNotEnoughMemory;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    default:
        return kErrorGenFailure;
    }
}

// Removes the file of the name if it still is the file open at fd.
void UnlinkIfSame(const std::string& file, int fd) {
    struct stat mine {
    }, named{};
    if (fstat(fd, &mine) != 0 || mine.st_nlink == 0)
        return;
    if (fstatat(Directory(), file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == mine.st_ino && named.st_dev == mine.st_dev)
        unlinkat(Directory(), file.c_str(), 0);
}

// Drops this process's opening of a named file: the last opener of all
// (the only one that gets the lock exclusively) removes it.
void CloseNamed(const std::string& file, int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        UnlinkIfSame(file, fd);
    const OwnedFd closing(fd);
}

// Removes the files of the directory that no process holds: those whose
// openers all ended without closing (a crash, a kill). Once per process,
// before its first named object, so that names nobody opens again do not
// stay behind either.
void SweepOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int dir = openat(Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return;
        DIR* listing = fdopendir(dir);
        if (!listing) {
            close(dir);
            return;
        }
        while (const dirent* entry = readdir(listing)) {
            if (std::strncmp(entry->d_name, "di.", 3) != 0 || entry->d_type != DT_REG)
                continue;
            const OwnedFd fd(openat(Directory(), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            struct stat st {};
            if (!fd || fstat(fd.Get(), &st) != 0 || st.st_uid != geteuid())
                continue;
            if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
                UnlinkIfSame(entry->d_name, fd.Get());
        }
        closedir(listing);
    });
}

enum class Found { object, absent, foreign, failed };

// Opens the named file, locked shared: Found::absent when there is none
// (a file left by openers that all ended is removed on the way).
Found OpenNamedFile(const std::string& file, OwnedFd& out, int& error) {
    for (int round = 0; round < 100; ++round) {
        OwnedFd fd(openat(Directory(), file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) {
            error = errno;
            return errno == ENOENT  ? Found::absent
                   : errno == ELOOP ? Found::foreign
                                    : Found::failed;
        }
        struct stat st {};
        if (fstat(fd.Get(), &st) != 0) {
            error = errno;
            return Found::failed;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
            return Found::foreign;
        if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its openers all ended. Away with it.
            UnlinkIfSame(file, fd.Get());
            continue;
        }
        if (Flock(fd.Get(), LOCK_SH) != 0) {
            error = errno;
            return Found::failed;
        }
        if (fstat(fd.Get(), &st) != 0) {
            error = errno;
            return Found::failed;
        }
        if (st.st_nlink == 0)
            continue; // its last opener removed it meanwhile
        if (st.st_size != static_cast<off_t>(kSharedObjectSize))
            return Found::foreign;
        out = std::move(fd);
        return Found::object;
    }
    error = EAGAIN;
    return Found::failed;
}

void* Map(int fd) {
    void* address = mmap(nullptr, kSharedObjectSize, PROT_READ | PROT_WRITE,
                         fd >= 0 ? MAP_SHARED : MAP_SHARED | MAP_ANONYMOUS, fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

// Checks a mapped object's header: 0, or the code of the mismatch.
unsigned long Check(const void* address, WaitableKind kind, const std::string& whole) {
    const auto* header = static_cast<const Header*>(address);
    if (header->magic != kMagic || header->layout != kLayout)
        return kErrorInvalidHandle;
    if (header->nameLength != whole.size() ||
        std::memcmp(header->name, whole.data(), whole.size()) != 0)
        return kErrorAccessDenied; // another name that hashed to this file
    if (header->kind != static_cast<std::uint32_t>(kind))
        return kErrorInvalidHandle;
    return 0;
}

bool Fill(void* address, WaitableKind kind, const std::string& whole, SharedInit init,
          const void* values) {
    auto* header = static_cast<Header*>(address);
    header->magic = kMagic;
    header->layout = kLayout;
    header->kind = static_cast<std::uint32_t>(kind);
    header->nameLength = static_cast<std::uint32_t>(whole.size());
    std::memcpy(header->name, whole.data(), whole.size());
    return init(static_cast<char*>(address) + kSharedStateOffset, values);
}

SharedResult Fail(unsigned long code) {
    SharedResult r;
    r.error = code;
    return r;
}

SharedResult Adopt(void* address, OwnedFd fd, const std::string& file, SharedMake make,
                   bool existed) {
    SharedWaitable::Region region{address, fd.Get(), file};
    SharedWaitable* object = make(std::move(region));
    if (!object) {
        // Left mapped: it may hold a mutex this thread took at its making,
        // which is on the thread's robust list.
        if (fd)
            CloseNamed(file, fd.Release());
        return Fail(kErrorNotEnoughMemory);
    }
    (void)fd.Release(); // the object's now
    SharedResult r;
    r.object = object;
    r.existed = existed;
    return r;
}

SharedResult Unmap(void* address, unsigned long code) {
    munmap(address, kSharedObjectSize);
    return Fail(code);
}

// Maps and checks an opened file.
SharedResult MapExisting(OwnedFd fd, const ObjectName& name, WaitableKind kind, SharedMake make) {
    void* address = Map(fd.Get());
    if (!address)
        return Fail(CodeOf(errno));
    if (const unsigned long code = Check(address, kind, name.whole)) {
        CloseNamed(name.file, fd.Release());
        return Unmap(address, code);
    }
    return Adopt(address, std::move(fd), name.file, make, true);
}

// A new named object: made whole in an unnamed file, locked, then linked
// under its name. Found::absent again when someone else linked first.
Found MakeNamed(const ObjectName& name, WaitableKind kind, SharedInit init, SharedUndo undo,
                const void* values, SharedMake make, SharedResult& result) {
    OwnedFd fd(openat(Directory(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd || ftruncate(fd.Get(), kSharedObjectSize) != 0 || Flock(fd.Get(), LOCK_SH) != 0) {
        result = Fail(CodeOf(errno));
        return Found::failed;
    }
    void* address = Map(fd.Get());
    if (!address) {
        result = Fail(CodeOf(errno));
        return Found::failed;
    }
    if (!Fill(address, kind, name.whole, init, values)) {
        result = Unmap(address, kErrorInvalidParameter);
        return Found::failed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    if (linkat(AT_FDCWD, self.c_str(), Directory(), name.file.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        if (undo)
            undo(static_cast<char*>(address) + kSharedStateOffset);
        munmap(address, kSharedObjectSize);
        if (error == EEXIST)
            return Found::absent;
        result = Fail(CodeOf(error));
        return Found::failed;
    }
    result = Adopt(address, std::move(fd), name.file, make, false);
    return Found::object;
}

unsigned long NameFault(const ObjectName& name) {
    return name.fault == ObjectName::too_long ? kErrorBufferOverflow : kErrorInvalidEventName;
}

// A registered object of the file: one more reference, or the kind's
// mismatch. Under the registry's lock.
bool FromRegistry(Registry& registry, const ObjectName& name, WaitableKind kind,
                  SharedResult& result) {
    const auto it = registry.objects.find(name.file);
    if (it == registry.objects.end())
        return false;
    if (it->second->Kind() != kind) {
        result = Fail(kErrorInvalidHandle);
        return true;
    }
    it->second->AddReferenceLocked();
    result.object = it->second;
    result.existed = true;
    return true;
}

void Register(Registry& registry, SharedResult& result) {
    if (!result.object)
        return;
    try {
        registry.objects.emplace(result.object->File(), result.object);
    } catch (...) {
        result.object->DropUnregistered();
        result = Fail(kErrorNotEnoughMemory);
    }
}

} // namespace

SharedWaitable::SharedWaitable(WaitableKind kind, Region&& region) noexcept
    : Waitable(kind), address_(region.address), fd_(region.fd), file_(std::move(region.file)) {}

SharedWaitable::~SharedWaitable() {
    if (!keepMapped_)
        munmap(address_, kSharedObjectSize);
    if (fd_ >= 0)
        CloseNamed(file_, fd_);
}

void SharedWaitable::AddReference() noexcept {
    if (!Named()) {
        Waitable::AddReference();
        return;
    }
    const std::lock_guard<std::mutex> hold(TheRegistry().lock);
    AddReferenceLocked();
}

void SharedWaitable::AddReferenceLocked() noexcept {
    references_.fetch_add(1, std::memory_order_relaxed);
}

void SharedWaitable::DeleteReference() noexcept {
    if (!Named()) {
        Waitable::DeleteReference();
        return;
    }
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    if (references_.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const auto it = registry.objects.find(file_);
    if (it != registry.objects.end() && it->second == this)
        registry.objects.erase(it);
    // Closed under the lock: an opener of this process waits until the file
    // is let go (and maybe removed) before it opens the name again.
    delete this;
}

void SharedWaitable::DropUnregistered() noexcept {
    delete this;
}

SharedResult CreateShared(WaitableKind kind, const char* name, SharedInit init, SharedUndo undo,
                          const void* values, SharedMake make) noexcept {
    try {
        if (!name || !*name) {
            void* address = Map(-1);
            if (!address)
                return Fail(CodeOf(errno));
            if (!Fill(address, kind, std::string(), init, values))
                return Unmap(address, kErrorInvalidParameter);
            return Adopt(address, OwnedFd(), std::string(), make, false);
        }
        const ObjectName mapped = MapObjectName(name);
        if (mapped.fault != ObjectName::none)
            return Fail(NameFault(mapped));
        if (Directory() < 0)
            return Fail(CodeOf(errno));
        SweepOnce();
        Registry& registry = TheRegistry();
        const std::lock_guard<std::mutex> hold(registry.lock);
        SharedResult result;
        if (FromRegistry(registry, mapped, kind, result))
            return result;
        for (int round = 0; round < 100; ++round) {
            OwnedFd fd;
            int error = 0;
            switch (OpenNamedFile(mapped.file, fd, error)) {
            case Found::object:
                result = MapExisting(std::move(fd), mapped, kind, make);
                Register(registry, result);
                return result;
            case Found::foreign:
                return Fail(kErrorAccessDenied);
            case Found::failed:
                return Fail(CodeOf(error));
            case Found::absent:
                break;
            }
            switch (MakeNamed(mapped, kind, init, undo, values, make, result)) {
            case Found::object:
                Register(registry, result);
                return result;
            case Found::absent:
                continue; // linked by another process first: open that one
            default:
                return result;
            }
        }
        return Fail(kErrorGenFailure);
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

SharedResult OpenShared(WaitableKind kind, const char* name, SharedMake make) noexcept {
    try {
        if (!name || !*name)
            return Fail(kErrorFileNotFound);
        const ObjectName mapped = MapObjectName(name);
        if (mapped.fault != ObjectName::none)
            return Fail(NameFault(mapped));
        if (Directory() < 0)
            return Fail(CodeOf(errno));
        Registry& registry = TheRegistry();
        const std::lock_guard<std::mutex> hold(registry.lock);
        SharedResult result;
        if (FromRegistry(registry, mapped, kind, result))
            return result;
        OwnedFd fd;
        int error = 0;
        switch (OpenNamedFile(mapped.file, fd, error)) {
        case Found::object:
            result = MapExisting(std::move(fd), mapped, kind, make);
            Register(registry, result);
            return result;
        case Found::absent:
            return Fail(kErrorFileNotFound);
        case Found::foreign:
            return Fail(kErrorAccessDenied);
        default:
            return Fail(CodeOf(error));
        }
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

std::string SharedObjectPath(const char* name) {
    const ObjectName mapped = MapObjectName(name);
    if (mapped.fault != ObjectName::none)
        return std::string();
    return std::string(kDirectory) + "/" + mapped.file;
}

} // namespace di::detail
