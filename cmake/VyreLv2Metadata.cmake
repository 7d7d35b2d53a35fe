# Run as a script after the framework wrote an LV2 bundle's data (cmake -P):
#   BUNDLE     the bundle folder
#   LV2_CLASS  the LV2 core class hosts file the plug-in under, e.g. ChorusPlugin
#   EMAIL      the maker's support address
# Adds the class beside lv2:Plugin in both files that name the plug-in's type (hosts may read only
# the manifest while they scan), and makes the e-mail address a mailto: address.

function(replace_once file from to)
    file(READ "${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file}: \"${from}\" not found")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

foreach(name IN ITEMS manifest.ttl dsp.ttl)
    replace_once("${BUNDLE}/${name}" "\ta lv2:Plugin ;" "\ta lv2:Plugin , lv2:${LV2_CLASS} ;")
endforeach()
replace_once("${BUNDLE}/dsp.ttl" "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>")
