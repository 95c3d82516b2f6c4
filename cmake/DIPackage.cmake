# Release archives: "cmake --build build/i686 --target package" (or cpack in
# the build directory) makes di-<version>-<arch>-w64-mingw32.zip with both
# variants: di.dll with its import library, the MinGW runtime and ditool from
# this build, the static libdi.a from a second build of the library alone
# (build/<arch>/static, made with this build), the headers, the CMake
# package, the .pc files, the toolchain files, the licence and the
# changelog. Unpacked anywhere, it is a prefix that consumers point
# CMAKE_PREFIX_PATH, di_DIR or PKG_CONFIG_PATH at.
option(DI_BUILD_STATIC_VARIANT "Also build the static libdi.a for the release archive and its tests"
       ${PROJECT_IS_TOP_LEVEL})
if(NOT DI_SHARED)
    return()
endif()

set(_di_projects "${PROJECT_BINARY_DIR};di;ALL;/")
if(DI_BUILD_STATIC_VARIANT)
    include(ExternalProject)
    set(DI_STATIC_BINARY_DIR ${PROJECT_BINARY_DIR}/static)
    ExternalProject_Add(di_static_variant
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${DI_STATIC_BINARY_DIR}
        CMAKE_GENERATOR ${CMAKE_GENERATOR}
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                   -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                   -DBUILD_SHARED_LIBS=OFF -DDI_BUILD_TESTS=OFF -DDI_BUILD_TOOLS=OFF
                   -DDI_BUILD_DOCS=OFF -DDI_BUILD_STATIC_VARIANT=OFF
        # Beside the main build's own jobs: a few of its own.
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 4
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    list(APPEND _di_projects ${DI_STATIC_BINARY_DIR} di ALL /)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME di)
set(CPACK_PACKAGE_VENDOR "the di authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Services library for Windows, built with MinGW-w64")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME di-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CPACK_INSTALL_CMAKE_PROJECTS ${_di_projects})
# Stripped, as a release is; the debug files stay in the build (component debug).
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
