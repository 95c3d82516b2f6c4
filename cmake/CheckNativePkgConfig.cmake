# cmake -DBUILD=<native di build dir> -DSOURCE=<di source dir> -DCXX=<compiler>
#       "-DFLAGS=<flags the build compiled with, such as its sanitizers>"
#       -P CheckNativePkgConfig.cmake
# Installs the native build into a scratch prefix, checks that it holds
# lib/pkgconfig/di.pc beside libdi.a (or libdi.so) and the headers, builds a small program
# with the compiler and "pkg-config --cflags --libs di" alone, and runs it.
cmake_minimum_required(VERSION 3.21)
set(work ${BUILD}/pkg-config-check)
file(REMOVE_RECURSE ${work})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${work}/install)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
# libdi.so for a shared build, else libdi.a.
if(EXISTS ${BUILD}/lib/libdi.a)
    set(library lib/libdi.a)
else()
    set(library lib/libdi.so)
endif()
foreach(file lib/pkgconfig/di.pc ${library} include/di/DICommandLine.h include/di/DIVersion.h)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "the install lacks ${file}")
    endif()
endforeach()

# Found through PKG_CONFIG_PATH only, its paths taken from where it lies.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs di)
string(STRIP "${last_output}" pkg_flags)
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
run(${CXX} -std=c++17 ${flags} ${SOURCE}/tests/posix/helpers/PkgConfigConsumer.cpp
    -o ${work}/consumer ${pkg_flags})
# The shared library found where it was installed, as a packaged one would be.
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(${work}/consumer)
if(NOT last_output MATCHES "3 arguments, second: two words" OR NOT last_output MATCHES "caught: ")
    message(FATAL_ERROR "unexpected output:\n${last_output}")
endif()
message(STATUS "built with pkg-config and ran: ${last_output}")
