# SPDX-License-Identifier: AGPL-3.0-or-later
# The Debian package (`make package`): the install component "system" under /usr, with the
# desktop entry and icon of the Standalone, the changelog and the copyright file. Its
# dependencies come from the binaries themselves (dpkg-shlibdeps).

set(VYRE_PACKAGE_NAME velmarok-vyre)
set(VYRE_PACKAGE_MAINTAINER "${VYRE_COMPANY_NAME} <${VYRE_SUPPORT_EMAIL}>")
set(VYRE_ICON_NAME "${VYRE_PACKAGE_NAME}")
# The product's own licence, as the copyright file names it; its text is LICENSE.
set(VYRE_LICENSE "AGPL-3+")

set(vyre_package_source "${PROJECT_SOURCE_DIR}/resources/package")
set(vyre_package_build "${CMAKE_BINARY_DIR}/package")
set(vyre_doc_dir "share/doc/${VYRE_PACKAGE_NAME}")

# A licence text for the copyright file, from the licence's own file: from the first occurrence
# of start on, without the "//" and the dashed rules of a licence kept in a comment, indented by
# one space, an empty line written " .".
function(vyre_copyright_text file start result)
    file(READ "${file}" text)
    string(REGEX REPLACE "(^|\n)//-+[^\n]*" "\\1" text "${text}")
    string(REGEX REPLACE "(^|\n)// ?" "\\1" text "${text}")
    string(FIND "${text}" "${start}" begin)
    if(begin LESS 0)
        message(FATAL_ERROR "${file} no longer holds '${start}': check its licence")
    endif()
    string(SUBSTRING "${text}" ${begin} -1 text)
    string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
    # Not STRIP: a title's own indentation stays.
    string(REGEX REPLACE "^\n+|\n+$" "" text "${text}")
    string(REGEX REPLACE "\n\n+" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(vyre_juce_modules "${PROJECT_SOURCE_DIR}/third_party/juce/modules")
vyre_copyright_text("${PROJECT_SOURCE_DIR}/LICENSE" "" VYRE_AGPL_TEXT)
vyre_copyright_text("${vyre_juce_modules}/juce_audio_processors/format_types/VST3_SDK/base/LICENSE.txt"
                    "Redistribution and use" VYRE_BSD_TEXT)
vyre_copyright_text("${vyre_juce_modules}/juce_audio_processors/format_types/LV2_SDK/lv2/COPYING"
                    "Permission to use" VYRE_ISC_TEXT)
vyre_copyright_text("${vyre_juce_modules}/juce_graphics/fonts/harfbuzz/COPYING" "Permission is hereby granted" VYRE_MIT_OLD_TEXT)
# Only the licence itself; each font's copyright line is in its Files paragraph.
vyre_copyright_text("${PROJECT_SOURCE_DIR}/resources/fonts/OFL-Rubik.txt" "This Font Software is licensed" VYRE_OFL_TEXT)
configure_file("${vyre_package_source}/copyright.in" "${vyre_package_build}/copyright" @ONLY)
configure_file("${vyre_package_source}/${VYRE_PACKAGE_NAME}.desktop.in" "${vyre_package_build}/${VYRE_PACKAGE_NAME}.desktop" @ONLY)
# The date honours SOURCE_DATE_EPOCH, for reproducible packages.
string(TIMESTAMP VYRE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${vyre_package_source}/changelog.in" "${vyre_package_build}/changelog" @ONLY)

vyre_gzip("${vyre_package_build}/changelog" "${vyre_package_build}/changelog.gz")
add_custom_target(vyre-package-files ALL DEPENDS "${vyre_package_build}/changelog.gz")
add_dependencies(vyre-installables vyre-package-files)

install(FILES "${vyre_package_build}/${VYRE_PACKAGE_NAME}.desktop" DESTINATION share/applications COMPONENT system)
install(FILES "${vyre_package_source}/${VYRE_ICON_NAME}.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT system)
install(FILES "${vyre_package_build}/copyright" "${vyre_package_build}/changelog.gz" DESTINATION "${vyre_doc_dir}" COMPONENT system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VYRE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${VYRE_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VYRE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VYRE_PACKAGE_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${VYRE_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the system component, in one package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};system;/")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VYRE_MAKER_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
