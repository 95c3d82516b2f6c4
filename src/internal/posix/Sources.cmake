# The toolkit's POSIX half: each file appended to DI_INTERNAL_SOURCES.
# (PosixHandles.h, the owners of descriptors, mappings and modules, is a
# header alone.) The handle model: the handle table over Waitable objects,
# the wait on several of them, futexes, and kernel objects in shared memory
# under names mapped from Windows names.
list(APPEND DI_INTERNAL_SOURCES
    internal/posix/Futex.cpp
    internal/posix/HandleTable.cpp
    internal/posix/ObjectName.cpp
    internal/posix/ProcessWaitable.cpp
    internal/posix/SharedObject.cpp
    internal/posix/WaitMany.cpp)
