# The POSIX side of the files family: temporary files (made with O_EXCL,
# mode 0600), temporary names, and the temporary and current directories.
list(APPEND DI_PLATFORM_SOURCES
    posix/files/DIDirectory.cpp
    posix/files/DITempFile.cpp
    posix/files/DITempFileName.cpp
    posix/files/TempFiles.cpp)
