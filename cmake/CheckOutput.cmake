# cmake -DEMULATOR=<list> -DPROGRAM=<exe> [-DARGS=<list>] -DEXPECT=<regexes>
#       -P CheckOutput.cmake
# Runs the program; fails unless it exits with 0 and its output (stdout and
# stderr together) matches every one of the regular expressions, in any
# order (lines of two processes may interleave).
cmake_minimum_required(VERSION 3.21)
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "\r" "" out "${out}")
message(STATUS "output of ${PROGRAM}:\n${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}")
endif()
foreach(re ${EXPECT})
    if(NOT out MATCHES "${re}")
        message(FATAL_ERROR "no match for: ${re}")
    endif()
endforeach()
