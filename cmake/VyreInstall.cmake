# SPDX-License-Identifier: AGPL-3.0-or-later
# Two ways to install the plug-ins and programs, as install components:
#   user    `make install`: ~/.vst3, ~/.lv2, ~/.local/bin and ~/.local/share/man (installed with
#           the prefix $HOME)
#   system  the Debian package (`make package`): /usr/lib/vst3, /usr/lib/lv2, /usr/bin and
#           /usr/share (installed with the prefix /usr)
# Every entry the user component installs is listed in build/vyre-user-install.txt, relative to
# the prefix, for scripts/user-install.sh to remove it again.

set(vyre_user_install_list "${CMAKE_BINARY_DIR}/vyre-user-install.txt")
set_property(GLOBAL PROPERTY VYRE_USER_ENTRIES "")
set_property(GLOBAL PROPERTY VYRE_SYSTEM_BINARIES "")
# What an install needs built: `cmake --build build --target vyre-installables`.
add_custom_target(vyre-installables)

# Installs a plug-in bundle that building target leaves at bundle (a folder), into user_dir
# for the user and system_dir for the system, each relative to the prefix.
function(vyre_install_bundle target bundle user_dir system_dir)
    get_filename_component(name "${bundle}" NAME)
    add_dependencies(vyre-installables ${target})
    install(DIRECTORY "${bundle}" DESTINATION "${user_dir}" COMPONENT user USE_SOURCE_PERMISSIONS)
    install(DIRECTORY "${bundle}" DESTINATION "${system_dir}" COMPONENT system USE_SOURCE_PERMISSIONS)
    set_property(GLOBAL APPEND PROPERTY VYRE_USER_ENTRIES "${user_dir}/${name}")
    set_property(GLOBAL APPEND PROPERTY VYRE_SYSTEM_BINARIES "${system_dir}/${name}/*.so")
endfunction()

# Installs a program target as name: into user_dir for the user (when user_dir is not empty)
# and into bin for the system.
function(vyre_install_program target name user_dir)
    add_dependencies(vyre-installables ${target})
    if(user_dir)
        install(PROGRAMS "$<TARGET_FILE:${target}>" DESTINATION "${user_dir}" RENAME "${name}" COMPONENT user)
        set_property(GLOBAL APPEND PROPERTY VYRE_USER_ENTRIES "${user_dir}/${name}")
    endif()
    install(PROGRAMS "$<TARGET_FILE:${target}>" DESTINATION bin RENAME "${name}" COMPONENT system)
    set_property(GLOBAL APPEND PROPERTY VYRE_SYSTEM_BINARIES "bin/${name}")
endfunction()

# Compresses input into output as Debian wants its documentation: at the highest level, without
# the file's name and time inside, so that the same input always gives the same bytes.
find_program(VYRE_GZIP gzip REQUIRED)
function(vyre_gzip input output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${VYRE_GZIP}" -9 -n -c "${input}" > "${output}"
        DEPENDS "${input}"
        VERBATIM)
endfunction()

# Installs the manual page page (section 1), gzipped: into share/man/man1 for the system and, when
# user_dir is not empty, into user_dir for the user.
function(vyre_install_man_page page user_dir)
    get_filename_component(name "${page}" NAME)
    vyre_gzip("${page}" "${page}.gz")
    add_custom_target(vyre-man-${name} ALL DEPENDS "${page}.gz")
    add_dependencies(vyre-installables vyre-man-${name})
    install(FILES "${page}.gz" DESTINATION share/man/man1 COMPONENT system)
    if(user_dir)
        install(FILES "${page}.gz" DESTINATION "${user_dir}" COMPONENT user)
        set_property(GLOBAL APPEND PROPERTY VYRE_USER_ENTRIES "${user_dir}/${name}.gz")
    endif()
endfunction()

# Strips the system component's binaries when the install strips (the package's does), as
# Debian's own packaging tools would.
function(vyre_strip_system_binaries)
    get_property(patterns GLOBAL PROPERTY VYRE_SYSTEM_BINARIES)
    install(CODE "
        set(patterns \"${patterns}\")
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(pattern IN LISTS patterns)
                file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${pattern}\")
                foreach(binary IN LISTS binaries)
                    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note \"\${binary}\"
                                    COMMAND_ERROR_IS_FATAL ANY)
                endforeach()
            endforeach()
        endif()" COMPONENT system)
endfunction()

vyre_install_bundle(VyrePlugin_VST3 "${VYRE_PLUGINS_DIR}/${VYRE_PRODUCT_NAME}.vst3" .vst3 lib/vst3)
vyre_install_bundle(VyrePlugin_LV2 "${VYRE_PLUGINS_DIR}/${VYRE_PRODUCT_NAME}.lv2" .lv2 lib/lv2)
vyre_install_program(vyre-render vyre-render .local/bin)
# The Standalone under a command name without spaces; a desktop entry starts it.
set(VYRE_STANDALONE_COMMAND velmarok-vyre)
vyre_install_program(VyrePlugin_Standalone "${VYRE_STANDALONE_COMMAND}" "")

# The manual pages. vyre-render's is made by help2man from its own --help, with the sections of
# vyre-render.h2m.in added; the Standalone takes no options, so its page is written whole.
find_program(VYRE_HELP2MAN help2man REQUIRED)
set(vyre_man_build "${CMAKE_BINARY_DIR}/man")
# help2man's own date form; both honour SOURCE_DATE_EPOCH.
string(TIMESTAMP VYRE_MAN_DATE "%B %Y" UTC)
configure_file("${PROJECT_SOURCE_DIR}/tools/vyre-render/vyre-render.h2m.in" "${vyre_man_build}/vyre-render.h2m" @ONLY)
add_custom_command(OUTPUT "${vyre_man_build}/vyre-render.1"
    COMMAND "${VYRE_HELP2MAN}" --no-info --section=1 --version-string=${PROJECT_VERSION} --source=${VYRE_COMPANY_NAME}
            "--name=render audio files through the ${VYRE_PRODUCT_NAME} vocal effect"
            "--include=${vyre_man_build}/vyre-render.h2m" "--output=${vyre_man_build}/vyre-render.1" "$<TARGET_FILE:vyre-render>"
    DEPENDS vyre-render "${vyre_man_build}/vyre-render.h2m"
    VERBATIM)
configure_file("${PROJECT_SOURCE_DIR}/resources/package/${VYRE_STANDALONE_COMMAND}.1.in" "${vyre_man_build}/${VYRE_STANDALONE_COMMAND}.1" @ONLY)
vyre_install_man_page("${vyre_man_build}/vyre-render.1" .local/share/man/man1)
vyre_install_man_page("${vyre_man_build}/${VYRE_STANDALONE_COMMAND}.1" "")

vyre_strip_system_binaries()

get_property(vyre_user_entries GLOBAL PROPERTY VYRE_USER_ENTRIES)
list(JOIN vyre_user_entries "\n" vyre_user_entries_text)
file(WRITE "${vyre_user_install_list}" "${vyre_user_entries_text}\n")
