# di.dll, its tests and its callers share the MinGW C++ runtime DLLs: an
# exception thrown inside di.dll can then be caught by the program (with a
# statically linked libgcc on i686 it cannot). Copy them beside the build's
# programs, as a deployment would, and install them beside di.dll.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(_di_libgcc libgcc_s_dw2-1.dll)
else()
    set(_di_libgcc libgcc_s_seh-1.dll)
endif()

# The GCC driver knows where they are; a toolchain whose compiler does not
# (clang) names that driver in DI_MINGW_GCC.
if(NOT DI_MINGW_GCC)
    set(DI_MINGW_GCC ${CMAKE_CXX_COMPILER})
endif()
set(DI_RUNTIME_DLLS "")
foreach(_dll libstdc++-6.dll ${_di_libgcc} libwinpthread-1.dll)
    execute_process(COMMAND ${DI_MINGW_GCC} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
        message(FATAL_ERROR "MinGW runtime DLL ${_dll} not found")
    endif()
    file(REAL_PATH "${_path}" _path)
    list(APPEND DI_RUNTIME_DLLS "${_path}")
endforeach()
file(COPY ${DI_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# The DLLs di.dll may import: Windows system DLLs and the runtime above.
set(DI_ALLOWED_IMPORTS
    KERNEL32.dll ADVAPI32.dll USER32.dll VERSION.dll SHELL32.dll msvcrt.dll
    libstdc++-6.dll ${_di_libgcc} libwinpthread-1.dll)
