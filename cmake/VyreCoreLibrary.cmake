# Every program that links the plug-in's shared code (tests, benchmarks, tools)
# needs the JUCE include paths and definitions that the library was compiled with.
function(vyre_link_core target)
    target_link_libraries(${target} PRIVATE VyrePlugin PkgConfig::VYRE_AUDIO_CODECS)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:VyrePlugin,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:VyrePlugin,COMPILE_DEFINITIONS>)
    target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()
