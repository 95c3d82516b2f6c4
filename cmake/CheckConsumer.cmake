# cmake -DBUILD=<di build dir> -DSOURCE=<di source dir> -DTOOLCHAIN=<file>
#       -DEMULATOR=<list> -P CheckConsumer.cmake
# Installs the di build into a scratch prefix, builds examples/consumer
# against the installed package and runs it.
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
run(${CMAKE_COMMAND} -S ${SOURCE}/examples/consumer -B ${consumer} -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${consumer})
# The program finds di.dll and the runtime in the installed bin directory.
file(COPY ${prefix}/bin/ DESTINATION ${consumer})
run(${EMULATOR} ${consumer}/consumer.exe)
if(NOT last_output MATCHES "3 arguments, second: two words" OR
   NOT last_output MATCHES "caught: Array index out of bounds")
    message(FATAL_ERROR "unexpected output:\n${last_output}")
endif()
message(STATUS "consumer output:\n${last_output}")
