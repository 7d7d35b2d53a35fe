# SPDX-License-Identifier: AGPL-3.0-or-later
# Compiler cache: a clean rebuild after the first one costs seconds, not minutes.
find_program(VYRE_CCACHE ccache)
if(VYRE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${VYRE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VYRE_CCACHE}")
endif()
