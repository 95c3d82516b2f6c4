# di_add_version_info(<target>
#     [VERSION a.b.c[.d]] [PRODUCT_VERSION a.b.c[.d]]
#     [PRODUCT_NAME text] [FILE_DESCRIPTION text] [COMPANY_NAME text]
#     [INTERNAL_NAME text] [ORIGINAL_FILENAME text] [LEGAL_COPYRIGHT text]
#     [COMMENTS text] [STRINGS id text [id text ...]])
#
# Gives the program or library <target> a version resource that
# DIVersionInfo reads: file and product version (PRODUCT_VERSION defaults to
# VERSION, missing numbers are 0), the texts given under their well-known
# keys (ProductName, FileDescription, CompanyName, InternalName,
# OriginalFilename, LegalCopyright, Comments; FileVersion and ProductVersion
# as written) in the table of US English and Unicode (040904B0), declared
# as the one translation. STRINGS adds string resources that DILoadString
# loads, ids 0 to 65535. Texts are UTF-8, without ';' (CMake's list
# separator).
#
# On Windows it writes a resource script (VERSIONINFO, STRINGTABLE) and
# adds it to the target. On POSIX systems it writes a C++ source that
# builds the same VS_VERSIONINFO bytes at compile time and defines them,
# exported, as di_version_info_block and di_version_info_size (the string
# table as di_string_table and di_string_table_size): DIVersionInfo() reads
# the program's own, and DILoadString the program's or a dlopen'ed
# library's strings.
function(di_add_version_info target)
    if(WIN32)
        set(_kind rc)
    else()
        set(_kind cpp)
    endif()
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.${_kind})
    _di_version_info_write(${target} ${_kind} ${_file} ${ARGN})
    target_sources(${target} PRIVATE ${_file})
endfunction()

# _di_version_info_write(target rc|cpp file arguments...): writes the
# resource script or the C++ source of di_add_version_info's arguments for
# target to file (either kind on any system, so that a test can compare the
# two).
function(_di_version_info_write target kind file)
    set(_texts PRODUCT_NAME FILE_DESCRIPTION COMPANY_NAME INTERNAL_NAME ORIGINAL_FILENAME
               LEGAL_COPYRIGHT COMMENTS)
    cmake_parse_arguments(ARG "" "VERSION;PRODUCT_VERSION;${_texts}" "STRINGS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR
                "di_add_version_info(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_VERSION)
        set(ARG_VERSION 0.0.0.0)
    endif()
    if(NOT ARG_PRODUCT_VERSION)
        set(ARG_PRODUCT_VERSION ${ARG_VERSION})
    endif()
    # Four numbers each, as the resource holds them.
    foreach(kind VERSION PRODUCT_VERSION)
        string(REPLACE "." ";" _numbers "${ARG_${kind}}")
        list(LENGTH _numbers _count)
        while(_count LESS 4)
            list(APPEND _numbers 0)
            math(EXPR _count "${_count} + 1")
        endwhile()
        foreach(_n ${_numbers})
            if(NOT _n MATCHES "^[0-9]+$" OR _n GREATER 65535)
                message(FATAL_ERROR "di_add_version_info(${target}): ${ARG_${kind}} is no version")
            endif()
        endforeach()
        set(_${kind}_NUMBERS ${_numbers})
    endforeach()
    set(_keys_PRODUCT_NAME ProductName)
    set(_keys_FILE_DESCRIPTION FileDescription)
    set(_keys_COMPANY_NAME CompanyName)
    set(_keys_INTERNAL_NAME InternalName)
    set(_keys_ORIGINAL_FILENAME OriginalFilename)
    set(_keys_LEGAL_COPYRIGHT LegalCopyright)
    set(_keys_COMMENTS Comments)
    # Key and text pairs, in the order the resource lists them.
    set(_pairs "")
    foreach(name COMPANY_NAME FILE_DESCRIPTION)
        if(DEFINED ARG_${name})
            list(APPEND _pairs "${_keys_${name}}" "${ARG_${name}}")
        endif()
    endforeach()
    list(APPEND _pairs FileVersion "${ARG_VERSION}")
    foreach(name INTERNAL_NAME LEGAL_COPYRIGHT ORIGINAL_FILENAME PRODUCT_NAME)
        if(DEFINED ARG_${name})
            list(APPEND _pairs "${_keys_${name}}" "${ARG_${name}}")
        endif()
    endforeach()
    list(APPEND _pairs ProductVersion "${ARG_PRODUCT_VERSION}")
    if(DEFINED ARG_COMMENTS)
        list(APPEND _pairs Comments "${ARG_COMMENTS}")
    endif()
    list(LENGTH ARG_STRINGS _strings_length)
    math(EXPR _odd "${_strings_length} % 2")
    if(_odd)
        message(FATAL_ERROR "di_add_version_info(${target}): STRINGS takes pairs of id and text")
    endif()

    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
        set(_file_type 1) # VFT_APP
    else()
        set(_file_type 2) # VFT_DLL
    endif()
    if(kind STREQUAL "rc")
        string(REPLACE ";" "," _file_version "${_VERSION_NUMBERS}")
        string(REPLACE ";" "," _product_version "${_PRODUCT_VERSION_NUMBERS}")
        set(_rc "#pragma code_page(65001)\n#include <winver.h>\n\n1 VERSIONINFO\n")
        string(APPEND _rc "FILEVERSION ${_file_version}\nPRODUCTVERSION ${_product_version}\n"
               "FILEFLAGSMASK VS_FFI_FILEFLAGSMASK\nFILEFLAGS 0\nFILEOS VOS_NT_WINDOWS32\n"
               "FILETYPE ${_file_type}\nFILESUBTYPE VFT2_UNKNOWN\nBEGIN\n"
               "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"040904B0\"\n        BEGIN\n")
        while(_pairs)
            list(POP_FRONT _pairs _key _text)
            _di_version_rc_text(_text "${_text}")
            string(APPEND _rc "            VALUE \"${_key}\", \"${_text}\"\n")
        endwhile()
        string(APPEND _rc "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n"
               "        VALUE \"Translation\", 0x0409, 0x04B0\n    END\nEND\n")
        if(ARG_STRINGS)
            string(APPEND _rc "\nSTRINGTABLE\nBEGIN\n")
            while(ARG_STRINGS)
                list(POP_FRONT ARG_STRINGS _id _text)
                _di_version_rc_text(_text "${_text}")
                string(APPEND _rc "    ${_id}, \"${_text}\"\n")
            endwhile()
            string(APPEND _rc "END\n")
        endif()
        _di_version_write(${file} "${_rc}")
        return()
    endif()

    # POSIX: the block built by the compiler from UTF-16 literals, so that
    # its bytes are those a resource compiler writes.
    set(_fixed "0xFEEF04BDu, 0x00010000u")
    foreach(kind VERSION PRODUCT_VERSION)
        list(GET _${kind}_NUMBERS 0 _a)
        list(GET _${kind}_NUMBERS 1 _b)
        list(GET _${kind}_NUMBERS 2 _c)
        list(GET _${kind}_NUMBERS 3 _d)
        string(APPEND _fixed ", (${_a}u << 16) | ${_b}u, (${_c}u << 16) | ${_d}u")
    endforeach()
    # Flags mask VS_FFI_FILEFLAGSMASK, no flags, VOS_NT_WINDOWS32, the type.
    string(APPEND _fixed ", 0x3Fu, 0u, 0x40004u, ${_file_type}u, 0u, 0u, 0u")
    set(_entries "")
    while(_pairs)
        list(POP_FRONT _pairs _key _text)
        _di_version_cxx_text(_text "${_text}")
        string(APPEND _entries "    {u\"${_key}\", u\"${_text}\"},\n")
    endwhile()
    set(_string_entries "")
    while(ARG_STRINGS)
        list(POP_FRONT ARG_STRINGS _id _text)
        if(NOT _id MATCHES "^[0-9]+$" OR _id GREATER 65535)
            message(FATAL_ERROR "di_add_version_info(${target}): string id ${_id} is not 0 to 65535")
        endif()
        _di_version_cxx_text(_text "${_text}")
        string(APPEND _string_entries "    {${_id}u, \"${_text}\"},\n")
    endwhile()
    if(NOT _string_entries)
        set(_string_entries "    {0u, nullptr},\n")
    endif()
    string(MAKE_C_IDENTIFIER "${target}" _id)
    file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DIVersionInfo.cpp.in _template)
    string(CONFIGURE "${_template}" _source @ONLY)
    _di_version_write(${file} "${_source}")
endfunction()

# Writes content to file, touching it only when it changes.
function(_di_version_write file content)
    file(WRITE ${file}.new "${content}")
    configure_file(${file}.new ${file} COPYONLY)
    file(REMOVE ${file}.new)
endfunction()

# A text as a resource script's string: quotes doubled, backslashes
# escaped, line breaks written as escapes.
function(_di_version_rc_text out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A text as the inside of a C++ string literal.
function(_di_version_cxx_text out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
