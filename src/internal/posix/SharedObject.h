// Kernel objects in shared memory: a mutex, semaphore or event is one page,
// a header naming its kind and whole name, then its state. A named object is
// a file of the shared-memory directory (/dev/shm, ObjectName.h); an unnamed
// one an anonymous shared mapping. Each process maps a named object once,
// however many handles it has to it.
//
// Lifetime: every process that has the object open holds a shared flock on
// its file, which the system drops when the process ends, however it ends.
// The creator holds its lock before the file gets its name (it is made
// whole as an unnamed O_TMPFILE file, then linked), so a named file nobody
// holds was left by openers that all ended: the next opener removes it and
// finds the name free, and each process, before it makes its first named
// object, removes every such file of the directory. The last process to
// close takes the lock exclusively and removes the file; an opener that
// meets a file removed under it (no links left) starts again.
#pragma once

#include "internal/posix/Waitable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace di::detail {

/// Win32 codes of the failures (what CreateEventA and its kin report).
constexpr unsigned long kErrorAccessDenied = 5; ///< a file of the name that is not ours
constexpr unsigned long kErrorInvalidHandle =
    6; ///< the name is another kind's (or another layout's)
constexpr unsigned long kErrorNotEnoughMemory = 8;
constexpr unsigned long kErrorGenFailure = 31;
constexpr unsigned long kErrorInvalidParameter = 87;
constexpr unsigned long kErrorBufferOverflow = 111;    ///< the name is longer than MAX_PATH
constexpr unsigned long kErrorInvalidEventName = 1211; ///< the name cannot be an object's
constexpr unsigned long kErrorFileNotFound = 2;        ///< no object of the name to open

/// Where an object's state starts in its page, and the page's size.
constexpr std::size_t kSharedStateOffset = 512;
constexpr std::size_t kSharedObjectSize = 4096;

class SharedWaitable : public Waitable {
public:
    /// The state after the header (kSharedObjectSize - kSharedStateOffset bytes).
    void* State() const noexcept { return static_cast<char*>(address_) + kSharedStateOffset; }
    bool Named() const noexcept { return fd_ >= 0; }

    void AddReference() noexcept override;
    void DeleteReference() noexcept override;
    /// The file name ("" when unnamed).
    const std::string& File() const noexcept { return file_; }
    /// For the registry of named objects, under its lock.
    void AddReferenceLocked() noexcept;
    /// Deletes an object that never got into the registry.
    void DropUnregistered() noexcept;

    /// What a maker gets: the mapping (and, for a named object, its locked
    /// file and file name), owned by the object from then on.
    struct Region {
        void* address;
        int fd;
        std::string file;
    };

protected:
    SharedWaitable(WaitableKind kind, Region&& region) noexcept;
    ~SharedWaitable() override;
    /// Leaves the memory mapped when the object goes: a mutex still owned by
    /// a thread of this process is on that thread's robust list.
    void KeepMapped() noexcept { keepMapped_ = true; }

private:
    void* address_;
    int fd_;
    std::string file_;
    bool keepMapped_ = false;
};

/// Fills in a new object's state (zeroed memory) from the caller's values.
using SharedInit = bool (*)(void* state, const void* values);
/// Undoes what init did (a mutex it took) when the object never came to be.
using SharedUndo = void (*)(void* state);
/// Makes the object over a region, which it owns from then on; null (no
/// memory) leaves the region to the caller.
using SharedMake = SharedWaitable* (*)(SharedWaitable::Region&& region);

struct SharedResult {
    SharedWaitable* object = nullptr; ///< one reference, or null
    bool existed = false;             ///< the name was an object already
    unsigned long error = 0;          ///< a code above when object is null
};

/// The object of the name (null: a new unnamed one), made with init when it
/// does not exist yet; an existing one of the kind is opened (existed).
SharedResult CreateShared(WaitableKind kind, const char* name, SharedInit init, SharedUndo undo,
                          const void* values, SharedMake make) noexcept;
/// The existing object of the name and kind (kErrorFileNotFound when none).
SharedResult OpenShared(WaitableKind kind, const char* name, SharedMake make) noexcept;

/// The path of the file that would hold the object of name ("" for a name
/// that cannot be one): what tests look for.
std::string SharedObjectPath(const char* name);

} // namespace di::detail
