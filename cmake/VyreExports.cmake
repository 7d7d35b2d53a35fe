# SPDX-License-Identifier: AGPL-3.0-or-later
# What a shipped binary shows the process that loads it: its format's entry points and nothing
# else. GCC makes some symbols visible whatever -fvisibility says (the resolvers of the loops
# built per processor, template instances of the standard library); a linker version script
# keeps every other symbol local. Nothing is a GNU unique symbol either: the loader would share
# those between our VST3 and our LV2 in one host and never unload either.

# vyre_export_only(<target> [<symbol>...]): the target's dynamic symbols are exactly these (on
# Linux; the other systems' linkers take other lists).
# tests/install/exports_test.sh compares a built binary with the target's VYRE_EXPORTED_SYMBOLS.
function(vyre_export_only target)
    set_property(TARGET ${target} PROPERTY VYRE_EXPORTED_SYMBOLS ${ARGN})
    # An instrumented build is not shipped, and the sanitizers' runtime, which Clang links into
    # each program, must export its allocator for the libraries it shares memory with.
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR VYRE_SANITIZE OR VYRE_BUILD_FUZZERS)
        return()
    endif()
    set(script "${PROJECT_BINARY_DIR}/exports/${target}.map")
    set(globals "")
    foreach(symbol IN LISTS ARGN)
        string(APPEND globals "    ${symbol};\n")
    endforeach()
    if(globals)
        set(globals "  global:\n${globals}")
    endif()
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n${globals}  local: *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    # The target's own sources make no unique symbols either; those of the layers below it stay
    # local through the script.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
