# cmake -DMODE=package|archive|subproject -DBUILD=<di build dir>
#       -DSOURCE=<di source dir> -DTOOLCHAIN=<file> -DEMULATOR=<list>
#       -DCXX=<compiler> -DOBJDUMP=<objdump> -P CheckConsumer.cmake
# Builds examples/consumer (a UTF-8 program that round-trips a registry
# value and catches a DIE thrown inside di) against di and runs it from its
# own build directory, where only $<TARGET_RUNTIME_DLLS> put the DLLs:
#   package     installs the DLL build and the static one (BUILD/static)
#               into one scratch prefix, checks what it holds, builds the
#               consumer with CMAKE_PREFIX_PATH (shared) and with di_DIR
#               (static), then with pkg-config and the compiler alone (di
#               and di-static), installs one consumer with its DLLs and
#               runs the installed ditool;
#   archive     makes the release ZIP, unpacks it and builds the consumer
#               against it, shared and static (CMake and pkg-config);
#   subproject  builds the consumer with di's source tree added by
#               add_subdirectory (none of di's tests, tools or output
#               directories come along).
cmake_minimum_required(VERSION 3.21)
set(work ${BUILD}/consumer-check/${MODE})
get_filename_component(TRIPLET_TOOLCHAIN ${TOOLCHAIN} NAME)
file(REMOVE_RECURSE ${work})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

# The consumer's output, with the variant it says it linked.
function(check_output what)
    if(NOT last_output MATCHES "code page: 65001" OR
       NOT last_output MATCHES "registry: Grüße = 日本語 Ωλ ж" OR
       NOT last_output MATCHES "3 arguments, second: two words" OR
       NOT last_output MATCHES "caught: Array index out of bounds")
        message(FATAL_ERROR "${what}: unexpected output:\n${last_output}")
    endif()
    message(STATUS "${what}: ran")
endfunction()

# Whether the program imports di.dll: the DLL variant does, the static not.
function(check_imports exe want_dll what)
    run(${OBJDUMP} -p ${exe})
    string(TOLOWER "${last_output}" dump)
    if(want_dll AND NOT dump MATCHES "dll name: di\\.dll")
        message(FATAL_ERROR "${what}: does not import di.dll")
    elseif(NOT want_dll AND dump MATCHES "dll name: di\\.dll")
        message(FATAL_ERROR "${what}: imports di.dll although linked statically")
    endif()
endfunction()

# consumer(name static args...): configures, builds and runs the consumer.
function(consumer name static)
    set(dir ${work}/${name})
    run(${CMAKE_COMMAND} -S ${SOURCE}/examples/consumer -B ${dir} -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} ${ARGN})
    run(${CMAKE_COMMAND} --build ${dir} -j 4)
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        if(NOT EXISTS ${dir}/${dll})
            message(FATAL_ERROR "${name}: TARGET_RUNTIME_DLLS did not bring ${dll}")
        endif()
    endforeach()
    if(static)
        check_imports(${dir}/consumer.exe FALSE ${name})
    else()
        check_imports(${dir}/consumer.exe TRUE ${name})
        if(NOT EXISTS ${dir}/di.dll)
            message(FATAL_ERROR "${name}: TARGET_RUNTIME_DLLS did not bring di.dll")
        endif()
    endif()
    run(${EMULATOR} ${dir}/consumer.exe)
    check_output(${name})
endfunction()

# pkg_consumer(name prefix module static): the compiler and pkg-config only.
function(pkg_consumer name prefix module static)
    set(dir ${work}/${name})
    file(MAKE_DIRECTORY ${dir})
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
    run(pkg-config --cflags --libs ${module})
    string(STRIP "${last_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(${CXX} ${SOURCE}/examples/consumer/main.cpp -o ${dir}/consumer.exe ${flags}
        ${prefix}/lib/di/utf8-manifest.o)
    file(GLOB dlls ${prefix}/bin/*.dll)
    file(COPY ${dlls} DESTINATION ${dir})
    if(static)
        file(REMOVE ${dir}/di.dll)
    endif()
    if(static)
        check_imports(${dir}/consumer.exe FALSE ${name})
    else()
        check_imports(${dir}/consumer.exe TRUE ${name})
    endif()
    run(${EMULATOR} ${dir}/consumer.exe)
    check_output(${name})
endfunction()

if(MODE STREQUAL "package")
    set(prefix ${work}/install)
    run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
    run(${CMAKE_COMMAND} --install ${BUILD}/static --prefix ${prefix})
    foreach(file include/di/DIExport.h include/di/DIRegKey.h include/di/DIURL.h
                 include/di/DIVersion.h bin/di.dll bin/ditool.exe bin/libstdc++-6.dll
                 bin/libwinpthread-1.dll lib/libdi.dll.a lib/libdi.a
                 lib/cmake/di/diConfig.cmake lib/cmake/di/diConfigVersion.cmake
                 lib/cmake/di/diSharedTargets.cmake lib/cmake/di/diStaticTargets.cmake
                 lib/cmake/di/DIUseUtf8.cmake lib/di/utf8-manifest.o lib/pkgconfig/di.pc
                 lib/pkgconfig/di-static.pc share/di/utf8.manifest share/di/utf8.rc
                 share/di/MinGWToolchain.cmake share/di/toolchain-i686-w64-mingw32.cmake
                 share/di/toolchain-x86_64-w64-mingw32.cmake share/doc/di/LICENSE
                 share/doc/di/CHANGELOG.md include/di/di.h lib/di.lib lib/di.def)
        if(NOT EXISTS ${prefix}/${file})
            message(FATAL_ERROR "the install lacks ${file}")
        endif()
    endforeach()
    # The toolchain file as installed, with the package found both ways.
    set(TOOLCHAIN ${prefix}/share/di/${TRIPLET_TOOLCHAIN})
    consumer(cmake-shared FALSE -DCMAKE_PREFIX_PATH=${prefix})
    consumer(cmake-static TRUE -Ddi_DIR=${prefix}/lib/cmake/di -DDI_VARIANT=static)
    pkg_consumer(pkg-shared ${prefix} di FALSE)
    pkg_consumer(pkg-static ${prefix} di-static TRUE)

    # The consumer installs itself with the DLLs it needs, found by its imports.
    run(${CMAKE_COMMAND} --install ${work}/cmake-shared --prefix ${work}/app)
    file(GLOB installed RELATIVE ${work}/app/bin ${work}/app/bin/*)
    list(SORT installed)
    string(TOLOWER "${installed}" installed)
    if(NOT installed MATCHES "^consumer\\.exe;di\\.dll;libgcc_s_[a-z0-9-]+\\.dll;libstdc\\+\\+-6\\.dll;libwinpthread-1\\.dll$")
        message(FATAL_ERROR "the consumer installed: ${installed}")
    endif()

    # The installed tool runs from the installed bin directory, beside di.dll.
    run(${EMULATOR} ${prefix}/bin/ditool.exe version ${prefix}/bin/di.dll)
    if(NOT last_output MATCHES "type: +2 \\(VFT_DLL\\)" OR
       NOT last_output MATCHES "OriginalFilename: di.dll")
        message(FATAL_ERROR "unexpected ditool output:\n${last_output}")
    endif()
elseif(MODE STREQUAL "archive")
    run(cpack -G ZIP -B ${work}/package --config ${BUILD}/CPackConfig.cmake)
    file(GLOB zip ${work}/package/di-*-w64-mingw32.zip)
    if(NOT zip)
        message(FATAL_ERROR "cpack made no archive")
    endif()
    file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${work}/unpacked)
    string(REGEX REPLACE "\\.zip$" "" top "${zip}")
    get_filename_component(top ${top} NAME)
    set(prefix ${work}/unpacked/${top})
    foreach(file bin/di.dll bin/libstdc++-6.dll lib/libdi.dll.a lib/libdi.a
                 lib/cmake/di/diConfig.cmake lib/pkgconfig/di.pc lib/pkgconfig/di-static.pc
                 share/di/MinGWToolchain.cmake share/doc/di/LICENSE share/doc/di/CHANGELOG.md
                 include/di/DIRegKey.h include/di/di.h lib/di.lib lib/di.def)
        if(NOT EXISTS ${prefix}/${file})
            message(FATAL_ERROR "the archive ${top} lacks ${file}")
        endif()
    endforeach()
    # The di.lib that the MSVC-target test program links is the one shipped.
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${prefix}/lib/di.lib
                            ${BUILD}/lib/di.lib RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "the archive's di.lib is not the build's")
    endif()
    set(TOOLCHAIN ${prefix}/share/di/${TRIPLET_TOOLCHAIN})
    consumer(zip-shared FALSE -Ddi_DIR=${prefix}/lib/cmake/di)
    consumer(zip-static TRUE -DCMAKE_PREFIX_PATH=${prefix} -DDI_VARIANT=static)
    pkg_consumer(zip-pkg-static ${prefix} di-static TRUE)
elseif(MODE STREQUAL "subproject")
    consumer(subproject FALSE -DDI_SOURCE_DIR=${SOURCE})
    run(${CMAKE_COMMAND} --build ${work}/subproject --target help)
    if(last_output MATCHES "gtest|di_win32_tests|ditool|bench")
        message(FATAL_ERROR "di as a subproject brought its tests or tools:\n${last_output}")
    endif()
    file(GLOB_RECURSE built_dll ${work}/subproject/di/di.dll)
    if(EXISTS ${work}/subproject/bin OR NOT built_dll)
        message(FATAL_ERROR "di as a subproject set the consumer's output directories")
    endif()
    consumer(subproject-static TRUE -DDI_SOURCE_DIR=${SOURCE} -DBUILD_SHARED_LIBS=OFF)
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
