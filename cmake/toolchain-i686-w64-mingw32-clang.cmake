# Cross-compiles di for i686 Windows with clang and lld, against the C++
# runtime of MinGW-w64's GCC (libstdc++, libgcc, winpthreads): the second
# compiler of the test run. The GCC driver says where that runtime lives;
# clang is pointed at its headers and libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DI_TRIPLET i686-w64-mingw32)
# MinGWRuntime.cmake asks this driver for the runtime DLLs: clang alone
# does not find them.
set(DI_MINGW_GCC ${DI_TRIPLET}-g++-posix)

execute_process(COMMAND ${DI_MINGW_GCC} -print-libgcc-file-name
                OUTPUT_VARIABLE _di_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_di_gcc_dir "${_di_libgcc}" DIRECTORY)
if(NOT EXISTS "${_di_gcc_dir}/include/c++")
    message(FATAL_ERROR "no libstdc++ headers for ${DI_TRIPLET} beside '${_di_libgcc}'")
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${DI_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${DI_TRIPLET})
set(CMAKE_RC_COMPILER ${DI_TRIPLET}-windres)
set(CMAKE_AR ${DI_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${DI_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${DI_TRIPLET}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${DI_TRIPLET}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP ${DI_TRIPLET}-strip CACHE FILEPATH "")
set(CMAKE_SYSROOT /usr/${DI_TRIPLET})

set(_di_flags "-B${_di_gcc_dir}")
set(CMAKE_C_FLAGS_INIT "${_di_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_di_flags} -isystem ${_di_gcc_dir}/include/c++ -isystem ${_di_gcc_dir}/include/c++/${DI_TRIPLET} -isystem ${_di_gcc_dir}/include/c++/backward")
# lld, GCC's runtime libraries, and winpthreads, which GCC's posix driver
# adds by itself and std::thread needs.
set(_di_link "-fuse-ld=lld -L${_di_gcc_dir} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_di_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_di_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_di_link}")

set(CMAKE_FIND_ROOT_PATH /usr/${DI_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
