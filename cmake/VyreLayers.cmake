# Each layer library sees only its own folder and the folders of the layers it links: its
# include root holds one link per folder it owns, so "dsp/FilterBank.h" resolves everywhere
# above the chain while "plugin/Parameters.h" does not resolve inside dsp/. The includes
# themselves are checked by scripts/check-layers.py (a test).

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
endfunction()
