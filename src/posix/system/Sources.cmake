# The POSIX side of the system services: the code page rule (UTF-8) and the
# process's own command line.
list(APPEND DI_PLATFORM_SOURCES
    posix/system/ActiveCodePageRule.cpp
    posix/system/ProcessCommandLineText.cpp)
