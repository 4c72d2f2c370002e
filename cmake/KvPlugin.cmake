# add_kv_plugin(<product_lib> NAME "<deliverable name>" [FORMATS VST3 CLAP])
# Links a product's static library with each format's wrapper into its deliverable:
#   ${KV_OUT_DIR}/vst3/<name>.vst3/Contents/x86_64-linux/<name>.so and ${KV_OUT_DIR}/clap/<name>.clap.
# Targets are <product_lib>_vst3 and <product_lib>_clap. Only the entry points are exported.
set(KV_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_kv_plugin lib)
  cmake_parse_arguments(P "" "NAME" "FORMATS" ${ARGN})
  if(NOT P_FORMATS)
    set(P_FORMATS VST3 CLAP)
  endif()

  if("VST3" IN_LIST P_FORMATS AND TARGET kit_vst3)
    set(t ${lib}_vst3)
    add_library(${t} MODULE)
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_vst3>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${KV_OUT_DIR}/vst3/${P_NAME}.vst3/Contents/x86_64-linux"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE -Wl,--no-undefined -Wl,--version-script=${KV_CMAKE_DIR}/vst3-exports.map)
    set_property(GLOBAL APPEND PROPERTY KV_VST3_BUNDLES "${KV_OUT_DIR}/vst3/${P_NAME}.vst3")
  endif()

  if("CLAP" IN_LIST P_FORMATS AND TARGET kit_clap)
    set(t ${lib}_clap)
    add_library(${t} MODULE)
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_clap>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".clap" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${KV_OUT_DIR}/clap"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE -Wl,--no-undefined -Wl,--version-script=${KV_CMAKE_DIR}/clap-exports.map)
    set_property(GLOBAL APPEND PROPERTY KV_CLAP_FILES "${KV_OUT_DIR}/clap/${P_NAME}.clap")
  endif()
endfunction()
