# SPDX-License-Identifier: AGPL-3.0-or-later
# VyreJuce: the one static library that compiles the JUCE modules. A JUCE module is an INTERFACE
# library whose sources compile into every target that links it, so the modules are linked
# PRIVATE here and nowhere else, as the framework's CMake API asks; the include folders and the
# definitions they are compiled with reach the layers through the two faces below.
add_library(VyreJuce STATIC)

# The audio-file module is compiled apart from the others (see VyreJuceAudioFiles below).
get_target_property(vyre_audio_files_sources juce_audio_formats INTERFACE_SOURCES)
set_property(TARGET juce_audio_formats PROPERTY INTERFACE_SOURCES "")

target_link_libraries(VyreJuce
    PRIVATE
        # The plug-in client brings no sources of its own here, only the module set a plug-in sees.
        juce::juce_audio_plugin_client
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Linux system libraries that juce_core's web streams and juce_graphics' image formats call.
foreach(system_libraries IN ITEMS juce::pkgconfig_JUCE_CURL_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    if(TARGET ${system_libraries})
        target_link_libraries(VyreJuce PRIVATE ${system_libraries})
    endif()
endforeach()

target_compile_definitions(VyreJuce PRIVATE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    # The Standalone also plays through a JACK server where one runs.
    JUCE_JACK=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # Module code names the application after the plug-in (accessibility, JACK client); the
    # other plug-in settings stay with the plug-in's own target.
    JucePlugin_Name="${VYRE_PRODUCT_NAME}")

target_compile_features(VyreJuce PRIVATE cxx_std_20)

# Two faces of the one library: the layers link a face, never VyreJuce itself. Both carry the
# definitions every module was compiled with, so that all code agrees on the framework's types.
#   VyreJuceAudio  juce_core, juce_audio_basics and juce_dsp, and of the system only the C++
#                  standard library: all that the vocal chain may see
#   VyreJuceGui    every module and the whole system: the layers that draw, and the processor,
#                  whose framework class creates editors
set(vyre_juce_definitions $<TARGET_GENEX_EVAL:VyreJuce,$<TARGET_PROPERTY:VyreJuce,COMPILE_DEFINITIONS>>)

add_library(VyreJuceAudio INTERFACE)
target_link_libraries(VyreJuceAudio INTERFACE
    $<LINK_ONLY:VyreJuce>
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
target_compile_definitions(VyreJuceAudio INTERFACE $<FILTER:${vyre_juce_definitions},EXCLUDE,^JucePlugin_>)
target_compile_features(VyreJuceAudio INTERFACE cxx_std_20)
set(vyre_juce_audio_modules juce_core juce_audio_basics juce_dsp)
set_target_properties(VyreJuceAudio PROPERTIES
    VYRE_FRAMEWORK_MODULES "${vyre_juce_audio_modules}"
    VYRE_STANDARD_LIBRARY_ONLY ON)

set(vyre_juce_modules "${CMAKE_CURRENT_SOURCE_DIR}/third_party/juce/modules")
set(vyre_juce_audio_root "${PROJECT_BINARY_DIR}/layers/VyreJuceAudio")
file(MAKE_DIRECTORY "${vyre_juce_audio_root}")
# juce_dsp's own header includes juce_audio_formats.
foreach(module IN LISTS vyre_juce_audio_modules ITEMS juce_audio_formats)
    file(CREATE_LINK "${vyre_juce_modules}/${module}" "${vyre_juce_audio_root}/${module}" SYMBOLIC)
endforeach()
target_include_directories(VyreJuceAudio INTERFACE "${vyre_juce_audio_root}")

add_library(VyreJuceGui INTERFACE)
target_link_libraries(VyreJuceGui INTERFACE VyreJuceAudio)
target_include_directories(VyreJuceGui INTERFACE $<TARGET_PROPERTY:VyreJuce,INCLUDE_DIRECTORIES>)
set_target_properties(VyreJuceGui PROPERTIES VYRE_FRAMEWORK_MODULES "*")

# The audio-file module, twice: with the system's FLAC and Ogg Vorbis codecs for the tools, tests
# and benchmarks, which read and write such files, and without them for the plug-ins, which open
# none, so that a host loading a plug-in loads no codec library. Other modules call into it (the
# convolution of juce_dsp can load a file), so whatever links VyreJuce links one of the two:
# the plain one where the linking target sets VYRE_WITHOUT_AUDIO_CODECS.
foreach(codecs IN ITEMS 0 1)
    set(name VyreJuceAudioFiles)
    if(codecs)
        set(name VyreJuceAudioFilesWithCodecs)
    endif()
    add_library(${name} STATIC ${vyre_audio_files_sources})
    target_link_libraries(${name} PRIVATE VyreJuceGui)
    target_compile_definitions(${name} PRIVATE JUCE_USE_FLAC=${codecs} JUCE_USE_OGGVORBIS=${codecs})
endforeach()
target_link_libraries(VyreJuceAudioFilesWithCodecs PRIVATE PkgConfig::VYRE_AUDIO_CODECS)
target_link_libraries(VyreJuce INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:VYRE_WITHOUT_AUDIO_CODECS>>,VyreJuceAudioFiles,VyreJuceAudioFilesWithCodecs>")
