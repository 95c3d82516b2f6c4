# The POSIX side of the sync family: named mutexes, semaphores and events
# in shared memory behind the handle model of internal/posix, the in-process
# fast mutex, the handshake and the waits on several objects.
list(APPEND DI_PLATFORM_SOURCES
    posix/sync/DIEvent.cpp
    posix/sync/DIFastMutex.cpp
    posix/sync/DIHandleCloser.cpp
    posix/sync/DIHandleSync.cpp
    posix/sync/DIHandshake.cpp
    posix/sync/DIMutex.cpp
    posix/sync/DISemaphore.cpp
    posix/sync/DIWait.cpp
    posix/sync/KernelObjects.cpp)
