# SPDX-License-Identifier: AGPL-3.0-or-later
# GoogleTest as GTest::gtest: Debian's library for the machine's own processor, or, for a build
# for another processor, compiled here from the source Debian installs with it (libgtest-dev).
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(vyre_googletest_source /usr/src/googletest)
if(NOT EXISTS "${vyre_googletest_source}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest's source is not in ${vyre_googletest_source}: run scripts/setup.sh")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${vyre_googletest_source}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# GCC 12 sees an overlap in its own string code inlined into GoogleTest (a false -Wrestrict).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
