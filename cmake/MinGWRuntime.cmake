# di.dll, its tests and its callers share the MinGW C++ runtime DLLs: an
# exception thrown inside di.dll can then be caught by the program (with a
# statically linked libgcc on i686 it cannot). Copy them beside the build's
# programs, as a deployment would, and install them beside di.dll.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(_di_libgcc libgcc_s_dw2-1.dll)
else()
    set(_di_libgcc libgcc_s_seh-1.dll)
endif()

# The three DLLs, their import libraries and the imported targets that stand
# for them (di::mingw_libstdcxx, di::mingw_libgcc, di::mingw_winpthread):
# di links them as a usage requirement, so $<TARGET_RUNTIME_DLLS:app> of a
# program linked with di lists them beside di.dll. The installed package
# defines the same targets over its own copies.
set(DI_RUNTIME_DLL_NAMES libstdc++-6.dll ${_di_libgcc} libwinpthread-1.dll)
set(DI_RUNTIME_IMPLIB_NAMES libstdc++.dll.a libgcc_s.a libwinpthread.dll.a)
set(DI_RUNTIME_TARGETS di::mingw_libstdcxx di::mingw_libgcc di::mingw_winpthread)
set(DI_RUNTIME_DLLS "")
foreach(_dll _implib _target IN ZIP_LISTS DI_RUNTIME_DLL_NAMES DI_RUNTIME_IMPLIB_NAMES
                                          DI_RUNTIME_TARGETS)
    foreach(_file ${_dll} ${_implib})
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_file}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
            message(FATAL_ERROR "MinGW runtime file ${_file} not found")
        endif()
        file(REAL_PATH "${_path}" _path_${_file})
    endforeach()
    list(APPEND DI_RUNTIME_DLLS "${_path_${_dll}}")
    if(NOT TARGET ${_target})
        add_library(${_target} SHARED IMPORTED GLOBAL)
        set_target_properties(${_target} PROPERTIES IMPORTED_LOCATION "${_path_${_dll}}"
                                                    IMPORTED_IMPLIB "${_path_${_implib}}")
    endif()
endforeach()
target_link_libraries(di INTERFACE ${DI_RUNTIME_TARGETS})
if(PROJECT_IS_TOP_LEVEL)
    file(COPY ${DI_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

# The DLLs di.dll may import: Windows system DLLs and the runtime above.
set(DI_ALLOWED_IMPORTS
    KERNEL32.dll ADVAPI32.dll USER32.dll VERSION.dll SHELL32.dll msvcrt.dll
    libstdc++-6.dll ${_di_libgcc} libwinpthread-1.dll)
