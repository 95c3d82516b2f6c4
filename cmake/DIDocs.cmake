# The API reference: Doxygen over the public headers, grouped by subsystem
# (docs/groups.dox), with the README as its main page and the caller's guide
# (docs/callers.md). "cmake --build <build> --target docs" makes
# <build>/docs/html; an undocumented public member or any other Doxygen
# warning fails it. With DI_BUILD_DOCS (on for di's own build when Doxygen
# is there) the reference is part of the build and installed in
# share/doc/di/html.
find_package(Doxygen QUIET)
find_package(Python3 QUIET COMPONENTS Interpreter)
set(_di_docs_default OFF)
if(PROJECT_IS_TOP_LEVEL AND DOXYGEN_FOUND AND Python3_FOUND)
    set(_di_docs_default ON)
endif()
option(DI_BUILD_DOCS "Build and install the API reference (Doxygen)" ${_di_docs_default})
if(NOT DOXYGEN_FOUND OR NOT Python3_FOUND)
    if(DI_BUILD_DOCS)
        message(FATAL_ERROR "DI_BUILD_DOCS needs doxygen and python3")
    endif()
    return()
endif()

set(DI_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${DI_DOCS_DIR}/Doxyfile @ONLY)
file(GLOB _di_doc_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/di/*.h)
list(APPEND _di_doc_inputs ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/callers.md
     ${PROJECT_SOURCE_DIR}/docs/groups.dox ${PROJECT_SOURCE_DIR}/docs/doxygen-filter.py
     ${DI_DOCS_DIR}/Doxyfile)
# The stamp is written only when Doxygen gave no warning.
add_custom_command(OUTPUT ${DI_DOCS_DIR}/html.stamp
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${DI_DOCS_DIR}/html
    COMMAND ${DOXYGEN_EXECUTABLE} ${DI_DOCS_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E touch ${DI_DOCS_DIR}/html.stamp
    DEPENDS ${_di_doc_inputs}
    COMMENT "API reference (Doxygen)" VERBATIM)
if(DI_BUILD_DOCS)
    add_custom_target(docs ALL DEPENDS ${DI_DOCS_DIR}/html.stamp)
    install(DIRECTORY ${DI_DOCS_DIR}/html/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/di/html)
else()
    add_custom_target(docs DEPENDS ${DI_DOCS_DIR}/html.stamp)
endif()
