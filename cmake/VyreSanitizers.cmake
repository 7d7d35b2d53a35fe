# SPDX-License-Identifier: AGPL-3.0-or-later
# Sanitizer builds, each in a build directory of its own (scripts/check-sanitize.sh runs both):
#   cmake -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYRE_SANITIZE=address,undefined
#   cmake -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYRE_SANITIZE=thread
# Included before the framework is added, so every target defined afterwards is instrumented,
# the JUCE modules that VyreJuce compiles among them: a race or an overflow inside
# the framework code we call is reported as well as one in ours.
set(VYRE_SANITIZE "" CACHE STRING "Sanitizers for every target, as -fsanitize= takes them (address,undefined or thread); empty for none")

if(NOT VYRE_SANITIZE)
    return()
endif()

if(VYRE_BUILD_FUZZERS)
    message(FATAL_ERROR "VYRE_SANITIZE and VYRE_BUILD_FUZZERS instrument differently; use separate build directories")
endif()

if(VYRE_SANITIZE MATCHES "thread" AND VYRE_SANITIZE MATCHES "address")
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer; use separate build directories")
endif()

# Readable stacks, and the offending line rather than a neighbour folded into it.
add_compile_options(-fsanitize=${VYRE_SANITIZE} -fno-omit-frame-pointer -fno-optimize-sibling-calls)
add_link_options(-fsanitize=${VYRE_SANITIZE})
