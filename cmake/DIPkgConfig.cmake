# pkg-config files for Makefile and Meson builds with the MinGW compilers:
# di.pc for di.dll (the import library libdi.dll.a), di-static.pc for the
# static libdi.a (which adds DI_STATIC and the system libraries it needs).
#   x86_64-w64-mingw32-g++-posix app.cpp $(pkg-config --cflags --libs di)
# with PKG_CONFIG_PATH=<prefix>/lib/pkgconfig. The program needs the DLLs of
# <prefix>/bin beside it (the MinGW runtime ones for both).
if(NOT WIN32)
    return()
endif()
if(DI_SHARED)
    set(DI_PC_NAME di)
    set(DI_PC_WHAT "DLL")
    set(DI_PC_CFLAGS "")
    set(DI_PC_LIBS "-ldi")
else()
    set(DI_PC_NAME di-static)
    set(DI_PC_WHAT "static library")
    set(DI_PC_CFLAGS " -DDI_STATIC")
    set(DI_PC_LIBS "-l:libdi.a -ladvapi32 -luser32 -lversion -lshell32")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/di.pc.in ${PROJECT_BINARY_DIR}/${DI_PC_NAME}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${DI_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
