# The POSIX side of the registry family: DIRegKey and DIRegKeyInfo over one
# SQLite store per root (RegStore), with the texts' conversions (RegText),
# and DIRegKeyWatch on the store's change counts.
find_package(SQLite3 REQUIRED)
list(APPEND DI_PLATFORM_SOURCES
    posix/registry/DIRegKey.cpp
    posix/registry/DIRegKeyEnumeration.cpp
    posix/registry/DIRegKeyExtensions.cpp
    posix/registry/DIRegKeyInfo.cpp
    posix/registry/DIRegKeyValues.cpp
    posix/registry/DIRegKeyWatch.cpp
    posix/registry/DIRegKeyWellKnown.cpp
    posix/registry/RegStore.cpp
    posix/registry/RegText.cpp)
list(APPEND DI_PLATFORM_LIBRARIES SQLite::SQLite3)
list(APPEND DI_PLATFORM_PC_LIBS -lsqlite3)
