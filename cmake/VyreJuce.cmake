# VyreJuce: the one static library that compiles the JUCE modules. A JUCE module is an INTERFACE
# library whose sources compile into every target that links it, so the modules are linked
# PRIVATE here and nowhere else, as the framework's CMake API asks; the include folders and the
# definitions they are compiled with reach every other target as VyreJuce's usage requirements.
add_library(VyreJuce STATIC)

target_link_libraries(VyreJuce
    PRIVATE
        # The plug-in client brings no sources of its own here, only the module set a plug-in sees.
        juce::juce_audio_plugin_client
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        PkgConfig::VYRE_AUDIO_CODECS
    PUBLIC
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

target_compile_features(VyreJuce PUBLIC cxx_std_20)

set(vyre_juce_definitions $<TARGET_GENEX_EVAL:VyreJuce,$<TARGET_PROPERTY:VyreJuce,COMPILE_DEFINITIONS>>)
target_compile_definitions(VyreJuce INTERFACE $<FILTER:${vyre_juce_definitions},EXCLUDE,^JucePlugin_>)
target_include_directories(VyreJuce INTERFACE $<TARGET_PROPERTY:VyreJuce,INCLUDE_DIRECTORIES>)
