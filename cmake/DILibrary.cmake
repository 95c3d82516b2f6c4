# The di library: the portable core (no Win32 calls) plus the platform's own
# sources. On Windows it is di.dll with its import library and version
# resource; natively it is a static library of the core, for sanitizers,
# fuzzers and benchmarks.
# The core with its subfolders (the pattern engine lives in src/core/regex).
file(GLOB_RECURSE DI_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/*.cpp)

if(WIN32)
    enable_language(RC)
    # One folder per subsystem: registry, sync, files, modules, system.
    # The toolkit's Windows half sits in src/internal/win32.
    file(GLOB_RECURSE DI_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/win32/*.cpp
         ${PROJECT_SOURCE_DIR}/src/internal/win32/*.cpp)
    if(DI_SHARED)
        configure_file(${PROJECT_SOURCE_DIR}/src/win32/di.rc.in ${PROJECT_BINARY_DIR}/di.rc @ONLY)
        add_library(di SHARED ${DI_CORE_SOURCES} ${DI_PLATFORM_SOURCES} ${PROJECT_BINARY_DIR}/di.rc)
        target_compile_definitions(di PRIVATE DI_BUILDING_DLL)
    else()
        # libdi.a: no entry point and no version resource (both are the
        # DLL's); callers see DI_API empty through DI_STATIC.
        list(FILTER DI_PLATFORM_SOURCES EXCLUDE REGEX "/DllMain\\.cpp$")
        add_library(di STATIC ${DI_CORE_SOURCES} ${DI_PLATFORM_SOURCES})
        target_compile_definitions(di PUBLIC DI_STATIC)
    endif()
    target_compile_definitions(di PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(di PRIVATE advapi32 user32 version shell32)
    # di.dll and libdi.dll.a, as Windows callers expect (and libdi.a).
    if(DI_SHARED)
        set_target_properties(di PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    endif()
    include(${PROJECT_SOURCE_DIR}/cmake/MinGWRuntime.cmake)
    # The UTF-8 manifest as a resource object that programs link in to make
    # UTF-8 their code page (di_use_utf8); installed for consumers too.
    add_library(di_utf8 OBJECT ${PROJECT_SOURCE_DIR}/cmake/utf8.rc)
    target_include_directories(di_utf8 PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/utf8.rc PROPERTIES
                                OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/utf8.manifest)
    add_library(di::utf8 ALIAS di_utf8)
else()
    file(GLOB DI_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/posix/*.cpp)
    add_library(di STATIC ${DI_CORE_SOURCES} ${DI_PLATFORM_SOURCES})
    set_target_properties(di PROPERTIES POSITION_INDEPENDENT_CODE ON)
    find_package(Threads REQUIRED)
    target_link_libraries(di PUBLIC Threads::Threads)
endif()

add_library(di::di ALIAS di)
# Consumers are compiled as C++17 at least, however they set their standard.
target_compile_features(di PUBLIC cxx_std_17)
# di_use_utf8(target): does nothing outside Windows.
include(${PROJECT_SOURCE_DIR}/cmake/DIUseUtf8.cmake)
target_include_directories(di
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:include>
    PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(di PRIVATE ${DI_WARNINGS})
