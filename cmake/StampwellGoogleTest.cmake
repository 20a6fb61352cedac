# GoogleTest for test programs that build for both systems, and the way ctest runs them.
#
#   GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main
#       Built here, only when a test links them, from Debian's sources (package googletest)
#       with the build's own compiler and options: the cross compiler for Windows, for which
#       no build of GoogleTest is packaged, and the sanitizers in the sanitize preset.
#   stampwell_add_gtest(TARGET [NAME test] [TIMEOUT seconds])
#       Adds the test program TARGET (an executable linked with GTest::gtest_main) as one
#       ctest test, named TARGET unless NAME is given. On Windows it is linked -static, so that it needs no DLL
#       of the toolchain, and ctest runs it under Wine (CMAKE_CROSSCOMPILING_EMULATOR) in the
#       run's prefix: the fixture wine_prefix, label windows.
#
# Include it once from the top level, before the directories that use it.

set(STAMPWELL_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest's sources (Debian: package googletest)")
if(NOT EXISTS "${STAMPWELL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${STAMPWELL_GOOGLETEST_SOURCE_DIR}: "
                        "install Debian's package googletest")
endif()
# Embedded: nothing of it is installed; on Windows, Win32 threads rather than winpthreads.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(WIN32)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${STAMPWELL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest's own build names them GTest::*, as its installed package does. It has no Qt in it.
set_target_properties(gtest gtest_main gmock gmock_main PROPERTIES
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# GCC 12 sees a string copy in GoogleTest's own code (gtest.cc) overlapping where it cannot
# (a known false alarm of -Wrestrict when optimising); the warning is not ours to act on.
target_compile_options(gtest PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(WIN32)
    # The run's Wine prefix (made by the fixture wine_prefix, tests/windows) and what every
    # program started in it needs.
    set(STAMPWELL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")
    set(STAMPWELL_WINE_ENVIRONMENT
        "WINEPREFIX=${STAMPWELL_WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
        # Wine hands the arguments over as Unicode, decoded from the locale's encoding.
        "LANG=C.UTF-8")
endif()

function(stampwell_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;TIMEOUT" "")
    if(NOT arg_NAME)
        set(arg_NAME ${target})
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${target})
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    if(WIN32)
        target_link_options(${target} PRIVATE -static)
        set_tests_properties(${arg_NAME} PROPERTIES
            FIXTURES_REQUIRED wine_prefix ENVIRONMENT "${STAMPWELL_WINE_ENVIRONMENT}"
            LABELS windows)
    endif()
endfunction()
