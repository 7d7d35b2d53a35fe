# SPDX-License-Identifier: AGPL-3.0-or-later
# libFuzzer targets, built only with clang and in a build directory of their own:
#   CC=clang CXX=clang++ cmake -B build-fuzz -DVYRE_BUILD_FUZZERS=ON
# Everything defined after this file is included, the JUCE modules of VyreJuce among it,
# carries AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage
# instrumentation; only the fuzz targets themselves link the fuzzer's main. The unit suite
# can be built there too (scripts/fuzz.sh with FUZZ_UNIT_TESTS=1): the tests' clang build.
#
# In an ordinary build with tests, each fuzz target is linked with a small driver instead
# and replays its seed corpus once as a test: the short pass that every test run makes.

# A fuzz target named vyre-fuzz-<name> for tests/fuzz/corpus/<name>/ (scripts/fuzz.sh runs it).
function(vyre_add_fuzzer name)
    set(target vyre-fuzz-${name})
    if(VYRE_BUILD_FUZZERS)
        add_executable(${target} ${ARGN})
        target_link_libraries(${target} PRIVATE VyreCore)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
    elseif(VYRE_BUILD_TESTS)
        add_executable(${target} ${ARGN} "${PROJECT_SOURCE_DIR}/tests/fuzz/CorpusReplay.cpp")
        target_link_libraries(${target} PRIVATE VyreCore)
        add_test(NAME FuzzCorpus.${name} COMMAND ${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
    endif()
endfunction()

if(NOT VYRE_BUILD_FUZZERS)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "VYRE_BUILD_FUZZERS needs clang (CC=clang CXX=clang++); the fuzz targets are left out")
    set(VYRE_BUILD_FUZZERS OFF)
    return()
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
