# SPDX-License-Identifier: AGPL-3.0-or-later
# Each layer library sees only its own folder and the folders of the layers it links: its
# include root holds one link per folder it owns, so "dsp/FilterBank.h" resolves everywhere
# above the chain while "plugin/Parameters.h" does not resolve inside dsp/. An include root also
# exposes the folders nested in the ones it holds (plugin/formats/ in plugin/), so the includes
# themselves are checked by scripts/check-layers.py (a test) against a table that the
# configuration writes from these same links: the layer graph is written once, in the links.

# What the check reads: per layer target, the folders it owns and what its sources may include.
set(VYRE_LAYER_TABLE "${CMAKE_BINARY_DIR}/layers.json")
# Folders that are no layer: the framework's own sources, and the tests, which reach every layer.
set(vyre_beyond_layers tests third_party)

# vyre_layer_folders(<target> <folder>...): the target's sources include "<folder>/..." and so
# does everything that links the target.
function(vyre_layer_folders target)
    set(root "${PROJECT_BINARY_DIR}/layers/${target}")
    foreach(folder IN LISTS ARGN)
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE "${root}")
    else()
        target_include_directories(${target} PUBLIC "${root}")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY VYRE_LAYER_FOLDERS ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VYRE_LAYER_TARGETS ${target})
endfunction()

# vyre_add_chain_layer(<name> <folder> <source>...): a layer library on the chain and the framework's
# GUI face and, with the tests, its twin <name>Scalar on the chain's portable build.
function(vyre_add_chain_layer name folder)
    set(variants "")
    if(VYRE_BUILD_TESTS)
        set(variants Scalar)
    endif()
    foreach(variant IN ITEMS "" ${variants})
        add_library(${name}${variant} STATIC ${ARGN})
        vyre_layer_folders(${name}${variant} ${folder})
        target_link_libraries(${name}${variant} PUBLIC VyreDsp${variant} VyreJuceGui)
    endforeach()
endfunction()

# Two properties of a target say what of the framework and the system its sources, and those of
# everything that links it, may include:
#   VYRE_FRAMEWORK_MODULES      the framework modules, or * for every one
#   VYRE_STANDARD_LIBRARY_ONLY  of the system only the C++ standard library; sources keep to it
#                               when every target they reach that sets modules sets this too

# The targets a target's <property> names. LINK_ONLY entries carry no include folders.
function(_vyre_linked_targets out target property)
    get_target_property(links ${target} ${property})
    set(targets "")
    foreach(link IN LISTS links)
        if(TARGET "${link}")
            get_target_property(aliased ${link} ALIASED_TARGET)
            if(aliased)
                set(link ${aliased})
            endif()
            list(APPEND targets ${link})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The target and every target whose include folders reach the target's own sources.
function(_vyre_seen_targets out target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        _vyre_linked_targets(pending ${target} INTERFACE_LINK_LIBRARIES)
    else()
        _vyre_linked_targets(pending ${target} LINK_LIBRARIES)
    endif()
    set(seen ${target})
    while(pending)
        list(POP_FRONT pending next)
        if(NOT next IN_LIST seen)
            list(APPEND seen ${next})
            _vyre_linked_targets(further ${next} INTERFACE_LINK_LIBRARIES)
            list(APPEND pending ${further})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_vyre_json_strings out)
    set(items ${ARGN})
    list(TRANSFORM items PREPEND "\"")
    list(TRANSFORM items APPEND "\"")
    list(JOIN items ", " joined)
    set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

# The layer table's entry for one target, as a JSON object.
function(_vyre_layer_entry out target)
    _vyre_seen_targets(seen ${target})
    set(reaches "")
    set(modules "")
    set(module_setters 0)
    set(standard_only_setters 0)
    foreach(seen_target IN LISTS seen)
        get_target_property(folders ${seen_target} VYRE_LAYER_FOLDERS)
        if(folders)
            list(APPEND reaches ${folders})
        endif()
        get_target_property(seen_modules ${seen_target} VYRE_FRAMEWORK_MODULES)
        if(seen_modules)
            list(APPEND modules ${seen_modules})
            math(EXPR module_setters "${module_setters} + 1")
            get_target_property(standard_only ${seen_target} VYRE_STANDARD_LIBRARY_ONLY)
            if(standard_only)
                math(EXPR standard_only_setters "${standard_only_setters} + 1")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES reaches)
    list(REMOVE_DUPLICATES modules)
    get_target_property(own_folders ${target} VYRE_LAYER_FOLDERS)
    _vyre_json_strings(own_json ${own_folders})
    _vyre_json_strings(reaches_json ${reaches})
    if("*" IN_LIST modules)
        set(modules_json "null")
    else()
        _vyre_json_strings(modules_json ${modules})
    endif()
    if(module_setters GREATER 0 AND standard_only_setters EQUAL module_setters)
        set(standard_only_json "true")
    else()
        set(standard_only_json "false")
    endif()
    set(${out} "{\"target\": \"${target}\", \"folders\": ${own_json}, \"reaches\": ${reaches_json}, \"modules\": ${modules_json}, \"standard_library_only\": ${standard_only_json}}" PARENT_SCOPE)
endfunction()

# The source folders whose CMakeLists.txt this build reads: a folder left out of the build (the
# benchmarks, when they are off) has no layer to be checked against.
function(_vyre_built_folders out)
    set(pending "${CMAKE_SOURCE_DIR}")
    set(built "")
    while(pending)
        list(POP_FRONT pending folder)
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${folder}")
        if(relative STREQUAL "")
            set(relative ".")
        endif()
        list(APPEND built "${relative}")
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND pending ${subfolders})
    endwhile()
    set(${out} ${built} PARENT_SCOPE)
endfunction()

function(_vyre_write_layer_table)
    get_property(targets GLOBAL PROPERTY VYRE_LAYER_TARGETS)
    list(REMOVE_DUPLICATES targets)
    set(entries "")
    foreach(target IN LISTS targets)
        _vyre_layer_entry(entry ${target})
        list(APPEND entries "    ${entry}")
    endforeach()
    list(JOIN entries ",\n" layers_json)
    _vyre_json_strings(beyond_json ${vyre_beyond_layers})
    _vyre_built_folders(built)
    _vyre_json_strings(built_json ${built})
    file(CONFIGURE OUTPUT "${VYRE_LAYER_TABLE}"
        CONTENT "{\n  \"beyond\": ${beyond_json},\n  \"built\": ${built_json},\n  \"layers\": [\n${layers_json}\n  ]\n}\n"
        @ONLY)
endfunction()

# Every target exists, and links everything it will, once the top folder is read to its end.
cmake_language(DEFER CALL _vyre_write_layer_table)
