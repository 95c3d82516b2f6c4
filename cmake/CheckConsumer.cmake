# cmake -DBUILD=<di build dir> -DSOURCE=<di source dir> -DTOOLCHAIN=<file>
#       -DEMULATOR=<list> -P CheckConsumer.cmake
# Installs the di build into a scratch prefix, checks that the install holds
# what a consumer needs, builds examples/consumer against the installed
# package (as a UTF-8 program, through di_use_utf8) and runs it, and runs
# the installed ditool.
cmake_minimum_required(VERSION 3.20)
set(prefix ${BUILD}/consumer-check/install)
set(consumer ${BUILD}/consumer-check/build)
file(REMOVE_RECURSE ${BUILD}/consumer-check)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file include/di/DIExport.h include/di/DIRegKey.h include/di/DIURL.h bin/di.dll
             bin/ditool.exe lib/libdi.dll.a lib/cmake/di/diConfig.cmake
             lib/cmake/di/diConfigVersion.cmake lib/cmake/di/diTargets.cmake
             lib/cmake/di/DIUseUtf8.cmake lib/di/utf8-manifest.o share/di/utf8.manifest
             share/di/utf8.rc)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "the install lacks ${file}")
    endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE}/examples/consumer -B ${consumer} -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${consumer})
# The program finds di.dll and the runtime in the installed bin directory.
file(COPY ${prefix}/bin/ DESTINATION ${consumer})
run(${EMULATOR} ${consumer}/consumer.exe)
if(NOT last_output MATCHES "code page: 65001" OR
   NOT last_output MATCHES "registry: Grüße = 日本語 Ωλ ж" OR
   NOT last_output MATCHES "3 arguments, second: two words" OR
   NOT last_output MATCHES "caught: Array index out of bounds")
    message(FATAL_ERROR "unexpected output:\n${last_output}")
endif()
message(STATUS "consumer output:\n${last_output}")

# The installed tool runs from the installed bin directory, beside di.dll.
run(${EMULATOR} ${prefix}/bin/ditool.exe version ${prefix}/bin/di.dll)
if(NOT last_output MATCHES "type: +2 \\(VFT_DLL\\)" OR
   NOT last_output MATCHES "OriginalFilename: di.dll")
    message(FATAL_ERROR "unexpected ditool output:\n${last_output}")
endif()
