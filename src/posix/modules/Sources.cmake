# The POSIX side of the modules family: the kernel's version (uname), dynamic
# libraries (dlopen), version information read from PE files or embedded in
# the program, and string tables embedded beside it.
list(APPEND DI_PLATFORM_SOURCES
    posix/modules/DIOSInfo.cpp)
