# SPDX-License-Identifier: AGPL-3.0-or-later
# The framework as scripts/setup.sh leaves it: JUCE 8.0.6 with the whole of
# scripts/juce-linux-repainting.patch in (it applies in reverse), and in the log the checksums of
# the Debian source it came from.
set(vyre_juce_dir "${CMAKE_CURRENT_SOURCE_DIR}/third_party/juce")
set(vyre_juce_patch "${CMAKE_CURRENT_SOURCE_DIR}/scripts/juce-linux-repainting.patch")
set(vyre_juce_checksums "${vyre_juce_dir}/debian-source.sha256")
set(vyre_juce_setup_advice "run scripts/setup.sh (or make configure)")

file(STRINGS "${vyre_juce_dir}/CMakeLists.txt" vyre_juce_version REGEX "^project\\(JUCE VERSION 8\\.0\\.6 ")
if(NOT vyre_juce_version)
    message(FATAL_ERROR "third_party/juce is not JUCE 8.0.6: ${vyre_juce_setup_advice}")
endif()

find_program(VYRE_PATCH patch REQUIRED)
execute_process(COMMAND "${VYRE_PATCH}" -d "${vyre_juce_dir}" -p1 -R -s -f --dry-run
    INPUT_FILE "${vyre_juce_patch}"
    RESULT_VARIABLE vyre_juce_unpatched
    OUTPUT_VARIABLE vyre_juce_patch_report
    ERROR_VARIABLE vyre_juce_patch_report)
if(vyre_juce_unpatched)
    message(FATAL_ERROR "third_party/juce lacks part of scripts/juce-linux-repainting.patch:\n"
        "${vyre_juce_patch_report}${vyre_juce_setup_advice}")
endif()

# A change to the patch or to a file it patches configures again.
file(STRINGS "${vyre_juce_patch}" vyre_juce_patched_files REGEX "^\\+\\+\\+ ")
list(TRANSFORM vyre_juce_patched_files REPLACE "^\\+\\+\\+ [^/]*/([^\t]*).*$" "${vyre_juce_dir}/\\1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${vyre_juce_dir}/CMakeLists.txt" "${vyre_juce_patch}" ${vyre_juce_patched_files})

if(EXISTS "${vyre_juce_checksums}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vyre_juce_checksums}")
    file(STRINGS "${vyre_juce_checksums}" vyre_juce_sources)
    foreach(source IN LISTS vyre_juce_sources)
        message(STATUS "JUCE source from Debian, sha256: ${source}")
    endforeach()
else()
    message(STATUS "JUCE source: no checksums recorded (a tree fetched before setup kept them, or placed by hand)")
endif()
