# di_use_utf8(<target>): makes UTF-8 the ANSI code page of the Windows
# program <target> by linking the resource object of utf8.manifest into it
# as its manifest (resource type 24, id 1). Under it every "A" call of the
# program and of di takes and gives UTF-8 (Windows 10 version 1903 and
# later; older Windows ignore it and keep the legacy code page). The program
# must have no other manifest resource of id 1. Uses the PRIVATE keyword of
# target_link_libraries.
function(di_use_utf8 target)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
        message(FATAL_ERROR "di_use_utf8(${target}): the code page is a program's, not a library's")
    endif()
    target_link_libraries(${target} PRIVATE di::utf8)
endfunction()
