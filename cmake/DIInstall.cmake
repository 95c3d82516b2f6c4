# Installation: headers, di.dll with its import library (and, on Windows,
# the MinGW runtime DLLs beside it), and a CMake package so consumers write
# find_package(di) and target_link_libraries(app PRIVATE di::di). ditool
# installs itself beside di.dll (tools/ditool).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
install(TARGETS di EXPORT diTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/di DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
    install(FILES ${DI_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The UTF-8 opt-in: the manifest and its resource script for programs
    # built otherwise, and the compiled resource object that di_use_utf8
    # links into CMake consumers.
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/utf8.manifest ${PROJECT_SOURCE_DIR}/cmake/utf8.rc
            DESTINATION ${CMAKE_INSTALL_DATADIR}/di)
    install(FILES $<TARGET_OBJECTS:di_utf8> DESTINATION ${CMAKE_INSTALL_LIBDIR}/di
            RENAME utf8-manifest.o)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/DIUseUtf8.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/di)
install(EXPORT diTargets NAMESPACE di:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/di)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/diConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/diConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/di
                              PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/diConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/diConfig.cmake ${PROJECT_BINARY_DIR}/diConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/di)
