# Installation: headers, di.dll with its import library or the static
# libdi.a (on Windows with the MinGW runtime DLLs beside di.dll), and a
# CMake package so consumers write find_package(di) and
# target_link_libraries(app PRIVATE di::di).
#
# A shared and a static build install side by side into one prefix: their
# files differ (bin/di.dll and lib/libdi.dll.a, lib/libdi.a), each has an
# export set of its own (diSharedTargets.cmake with di::shared,
# diStaticTargets.cmake with di::static), and diConfig.cmake makes di::di the
# one asked for with COMPONENTS shared or static (without: shared if there).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The one version number (project(VERSION)) reaches callers as the header
# di/DIVersion.h (DI_VERSION_STRING, used by ditool --version), the package
# version file and the DLL's version resource (src/win32/di.rc.in).
configure_file(${PROJECT_SOURCE_DIR}/cmake/DIVersion.h.in
               ${PROJECT_BINARY_DIR}/include/di/DIVersion.h @ONLY)
target_include_directories(di PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)

if(DI_SHARED OR NOT WIN32)
    set(DI_VARIANT shared)
else()
    set(DI_VARIANT static)
endif()
if(WIN32)
    # The variant's own name in the package; di::di stays the name to link.
    if(DI_SHARED)
        set_target_properties(di PROPERTIES EXPORT_NAME shared)
        add_library(di::shared ALIAS di)
        set(DI_EXPORT_SET diSharedTargets)
    else()
        set_target_properties(di PROPERTIES EXPORT_NAME static)
        add_library(di::static ALIAS di)
        set(DI_EXPORT_SET diStaticTargets)
    endif()
else()
    set(DI_EXPORT_SET diTargets)
endif()
set(DI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/di)

install(TARGETS di EXPORT ${DI_EXPORT_SET}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/di DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/include/di/DIVersion.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/di)
if(WIN32 AND DI_SHARED AND DI_MSVC_IMPORT_LIBRARY)
    # The C interface for MSVC callers: di.lib and the .def it is made from.
    install(FILES ${DI_MSVC_IMPORT_LIBRARY} ${PROJECT_SOURCE_DIR}/src/capi/di.def
            DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(WIN32)
    # (the debug information of the DLLs: cmake/DIDebugInfo.cmake, from
    # src/CMakeLists.txt, where di is made)
    # The UTF-8 opt-in: the manifest and its resource script for programs
    # built otherwise, and the compiled resource object that di_use_utf8
    # links into CMake consumers.
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/utf8.manifest ${PROJECT_SOURCE_DIR}/cmake/utf8.rc
            DESTINATION ${CMAKE_INSTALL_DATADIR}/di)
    install(FILES $<TARGET_OBJECTS:di_utf8> DESTINATION ${CMAKE_INSTALL_LIBDIR}/di
            RENAME utf8-manifest.o)
    # The toolchain files the library was built with, for consumers' builds.
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/MinGWToolchain.cmake
                  ${PROJECT_SOURCE_DIR}/cmake/toolchain-i686-w64-mingw32.cmake
                  ${PROJECT_SOURCE_DIR}/cmake/toolchain-x86_64-w64-mingw32.cmake
                  ${PROJECT_SOURCE_DIR}/cmake/toolchain-i686-w64-mingw32-clang.cmake
            DESTINATION ${CMAKE_INSTALL_DATADIR}/di)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/di)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/DIUseUtf8.cmake DESTINATION ${DI_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/DIVersionInfo.cmake
              ${PROJECT_SOURCE_DIR}/cmake/DIVersionInfo.cpp.in DESTINATION ${DI_CMAKE_DIR})
install(EXPORT ${DI_EXPORT_SET} NAMESPACE di:: DESTINATION ${DI_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/diConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/diConfig.cmake
                              INSTALL_DESTINATION ${DI_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
# Before 1.0.0 a minor version may change the interface: 0.2 is not 0.1.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/diConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/diConfig.cmake ${PROJECT_BINARY_DIR}/diConfigVersion.cmake
        DESTINATION ${DI_CMAKE_DIR})

include(${PROJECT_SOURCE_DIR}/cmake/DIPkgConfig.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/DIDocs.cmake)
if(WIN32 AND PROJECT_IS_TOP_LEVEL)
    include(${PROJECT_SOURCE_DIR}/cmake/DIPackage.cmake)
endif()
