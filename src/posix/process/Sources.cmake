# The POSIX side of the process family: DIChildProcess over posix_spawn
# (fork + exec where posix_spawn cannot), poll() on its pipes.
list(APPEND DI_PLATFORM_SOURCES
    posix/process/ChildEnvironment.cpp
    posix/process/ChildSpawn.cpp
    posix/process/DIChildProcess.cpp
    posix/process/DIChildProcessIo.cpp
    posix/process/ProgramSearch.cpp)
