# Cross-compiles di for i686 Windows with MinGW-w64 (posix threads, so
# std::thread and std::mutex exist). Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DI_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DI_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DI_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DI_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${DI_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages may also come from CMAKE_PREFIX_PATH outside the MinGW root.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
