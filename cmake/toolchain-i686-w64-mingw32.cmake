# Cross-compiles di for i686 Windows with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DI_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
