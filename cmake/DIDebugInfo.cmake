# The installed DLLs and their debug information. Each DLL (di.dll and the
# MinGW runtime beside it) gets a file of its own with its debug sections,
# <dll>.debug, and a debug link to it, so a debugger finds the file beside
# the DLL once it is stripped. The debug files are the install component
# "debug", left out of a plain install:
#   cmake --install build --strip                  # DLLs without debug info
#   cmake --install build --component debug        # bin/*.dll.debug only
# "--strip" strips the runtime DLLs as well as di.dll.
set(_di_debug_dir ${PROJECT_BINARY_DIR}/debug)
set(_di_debug_files "")
if(DI_SHARED)
    add_custom_command(TARGET di POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:di> $<TARGET_FILE:di>.debug
        COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:di>.debug $<TARGET_FILE:di>
        VERBATIM)
    list(APPEND _di_debug_files $<TARGET_FILE:di>.debug)
endif()

# The runtime DLLs are installed from copies that carry the debug link.
set(_di_runtime_copies "")
foreach(_dll ${DI_RUNTIME_DLLS})
    get_filename_component(_name ${_dll} NAME)
    set(_copy ${_di_debug_dir}/${_name})
    add_custom_command(OUTPUT ${_copy} ${_copy}.debug
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_di_debug_dir}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${_dll} ${_copy}.debug
        COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${_copy}.debug ${_dll} ${_copy}
        DEPENDS ${_dll} VERBATIM)
    list(APPEND _di_runtime_copies ${_copy})
    list(APPEND _di_debug_files ${_copy}.debug)
endforeach()
add_custom_target(di_runtime_debug ALL DEPENDS ${_di_runtime_copies})

install(FILES ${_di_runtime_copies} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_di_debug_files} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug EXCLUDE_FROM_ALL)
# install(FILES) does not strip: strip the runtime copies as install(TARGETS)
# strips di.dll.
set(_di_installed "")
foreach(_dll ${_di_runtime_copies})
    get_filename_component(_name ${_dll} NAME)
    list(APPEND _di_installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_name}")
endforeach()
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll ${_di_installed})
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${dll}\" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR \"strip failed: \${dll}\")
        endif()
    endforeach()
endif()")
