# Locations of the dependencies that Debian packages install (scripts/setup puts them there).
set(KV_VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    CACHE PATH "VST3 SDK copy inside juce-modules-source")
set(KV_CLAP_INCLUDE_DIR /usr/share/dpf/distrho/src CACHE PATH "Folder holding clap/ from dpf-source")
set(KV_NANOVG_DIR /usr/share/dpf/dgl/src/nanovg CACHE PATH "NanoVG from dpf-source")
set(KV_JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "JUCE 7.0.5 modules from juce-modules-source")

foreach(dir KV_VST3_SDK_DIR KV_CLAP_INCLUDE_DIR KV_NANOVG_DIR KV_JUCE_MODULES_DIR)
  if(NOT EXISTS ${${dir}})
    message(FATAL_ERROR "${dir} (${${dir}}) is missing: run scripts/setup as root")
  endif()
endforeach()

# CLAP: header-only.
add_library(kv_clap_headers INTERFACE)
target_include_directories(kv_clap_headers SYSTEM INTERFACE ${KV_CLAP_INCLUDE_DIR})
