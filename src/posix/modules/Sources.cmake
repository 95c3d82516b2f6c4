# The POSIX side of the modules family: the kernel's version (uname), dynamic
# libraries (dlopen), version information read from PE files or embedded in
# the program, and string tables embedded beside it.
list(APPEND DI_PLATFORM_SOURCES
    posix/modules/DIDLL.cpp
    posix/modules/DILoadString.cpp
    posix/modules/DIOSInfo.cpp
    posix/modules/DIVersionInfo.cpp
    posix/modules/EmbeddedData.cpp)
# dlopen and dlsym (in libc itself from glibc 2.34 on).
list(APPEND DI_PLATFORM_LIBRARIES ${CMAKE_DL_LIBS})
if(CMAKE_DL_LIBS)
    list(APPEND DI_PLATFORM_PC_LIBS -l${CMAKE_DL_LIBS})
endif()
