# Windows modules for the POSIX tests of DIVersionInfo, made with the MinGW
# cross tools: the Windows tests' fixture resource script (version 1.2.3.4,
# two translations and their tables, strings) compiled by windres and linked
# as a resource-only DLL for i686 (PE32) and x86_64 (PE32+), the hostile
# texts' script the same way, and a DLL without resources. DI_PE_FIXTURES
# names the files made (empty when the tools are missing).
set(DI_PE_FIXTURES "")
set(_di_win_fixtures ${PROJECT_SOURCE_DIR}/tests/win32/fixtures)
string(REPEAT "0123456789" 30 DI_FIXTURE_STRING_300)
string(REPEAT "0123456789" 500 DI_FIXTURE_STRING_5000)
string(REPEAT "日" 300 DI_FIXTURE_STRING_UTF8_300)
string(REPEAT "日" 100 DI_FIXTURE_STRING_UTF8_100)
set(DI_FIXTURE_PRODUCT_UTF8 "日本語の製品 Grüße Ωλ")
configure_file(${_di_win_fixtures}/fixture_module.rc.in ${CMAKE_CURRENT_BINARY_DIR}/pe_module.rc
               @ONLY)

foreach(arch i686 x86_64)
    find_program(DI_${arch}_WINDRES ${arch}-w64-mingw32-windres)
    find_program(DI_${arch}_MINGW_CC NAMES ${arch}-w64-mingw32-gcc-posix ${arch}-w64-mingw32-gcc)
    if(NOT DI_${arch}_WINDRES OR NOT DI_${arch}_MINGW_CC)
        message(STATUS "No ${arch} MinGW tools: the PE fixture tests are left out")
        set(DI_PE_FIXTURES "")
        return()
    endif()
    set(_di_dir ${CMAKE_CURRENT_BINARY_DIR}/pe_${arch})
    set(_di_cc ${DI_${arch}_MINGW_CC})
    # name: the DLL; sources: resource scripts and C files.
    foreach(fixture "module:${CMAKE_CURRENT_BINARY_DIR}/pe_module.rc"
                 "hostile:${_di_win_fixtures}/fixture_hostile.rc"
                 "plain:${CMAKE_CURRENT_SOURCE_DIR}/pe_plain.c")
        string(REPLACE ":" ";" fixture "${fixture}")
        list(GET fixture 0 name)
        list(GET fixture 1 source)
        set(object ${_di_dir}/${name}.o)
        if(source MATCHES "\\.rc$")
            set(compile ${DI_${arch}_WINDRES} ${source} -O coff -o ${object})
        else()
            set(compile ${_di_cc} -c ${source} -o ${object})
        endif()
        set(dll ${_di_dir}/di_pe_${name}.dll)
        add_custom_command(OUTPUT ${dll}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_di_dir}
            COMMAND ${compile}
            COMMAND ${_di_cc} -shared -nostdlib -Wl,-e,0 -o ${dll} ${object}
            DEPENDS ${source} VERBATIM)
        list(APPEND DI_PE_FIXTURES ${dll})
    endforeach()
endforeach()
add_custom_target(di_posix_pe_fixtures DEPENDS ${DI_PE_FIXTURES})
