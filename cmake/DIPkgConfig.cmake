# pkg-config files for Makefile and Meson builds. Windows, with the MinGW
# compilers: di.pc for di.dll (the import library libdi.dll.a), di-static.pc
# for the static libdi.a (which adds DI_STATIC and the system libraries it
# needs).
#   x86_64-w64-mingw32-g++-posix app.cpp $(pkg-config --cflags --libs di)
# with PKG_CONFIG_PATH=<prefix>/lib/pkgconfig. The program needs the DLLs of
# <prefix>/bin beside it (the MinGW runtime ones for both). POSIX builds:
# di.pc for libdi.so, or for the static libdi.a with the threads and system
# libraries it needs (DI_PLATFORM_PC_LIBS), used the same way with the
# native compiler.
if(NOT WIN32 AND DI_SHARED)
    set(DI_PC_NAME di)
    set(DI_PC_DESCRIPTION "Services library (shared library)")
    set(DI_PC_CFLAGS "")
    set(DI_PC_LIBS "-ldi -pthread")
elseif(NOT WIN32)
    # The static library names what the platform layer links.
    set(DI_PC_NAME di)
    set(DI_PC_DESCRIPTION "Services library (static library)")
    set(DI_PC_CFLAGS "")
    string(REPLACE ";" " " _di_pc_platform "${DI_PLATFORM_PC_LIBS}")
    set(DI_PC_LIBS "-ldi ${_di_pc_platform} -pthread")
    string(REPLACE "  " " " DI_PC_LIBS "${DI_PC_LIBS}")
elseif(DI_SHARED)
    set(DI_PC_NAME di)
    set(DI_PC_DESCRIPTION
        "Services library for Windows (DLL), MinGW-w64 GCC with the shared libstdc++")
    set(DI_PC_CFLAGS "")
    set(DI_PC_LIBS "-ldi")
else()
    set(DI_PC_NAME di-static)
    set(DI_PC_DESCRIPTION
        "Services library for Windows (static library), MinGW-w64 GCC with the shared libstdc++")
    set(DI_PC_CFLAGS " -DDI_STATIC")
    set(DI_PC_LIBS "-l:libdi.a -ladvapi32 -luser32 -lversion -lshell32")
endif()
# The prefix as a path from the installed file's folder, so the file holds
# wherever the tree is unpacked; absolute install folders stay as given.
set(DI_PC_FOLDER ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${DI_PC_FOLDER}")
    set(DI_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH DI_PC_UP /${DI_PC_FOLDER} /)
    string(REGEX REPLACE "/$" "" DI_PC_UP "${DI_PC_UP}")
    set(DI_PC_PREFIX "\${pcfiledir}/${DI_PC_UP}")
endif()
foreach(folder LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
        set(DI_PC_${folder} "${CMAKE_INSTALL_${folder}}")
    else()
        set(DI_PC_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/di.pc.in ${PROJECT_BINARY_DIR}/${DI_PC_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${DI_PC_NAME}.pc DESTINATION ${DI_PC_FOLDER})
