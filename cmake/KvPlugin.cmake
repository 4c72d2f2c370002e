# add_kv_plugin(<product_lib> NAME "<deliverable name>" [FORMATS VST3 CLAP] [TEST_FIXTURE])
# Links a product's static library with each format's wrapper into its deliverable:
#   ${KV_OUT_DIR}/vst3/<name>.vst3/Contents/x86_64-linux/<name>.so and ${KV_OUT_DIR}/clap/<name>.clap.
# Targets are <product_lib>_vst3 and <product_lib>_clap. Only the entry points are exported.
# TEST_FIXTURE: a plug-in made only for tests; the VST3 bundle and the CLAP file go to the current binary folder
# instead of the installed deliverables.
set(KV_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# A module target needs one source of its own; all its code comes from the libraries it links.
set(KV_MODULE_STUB ${CMAKE_BINARY_DIR}/kv_module_stub.cpp)
file(CONFIGURE OUTPUT ${KV_MODULE_STUB} CONTENT "// A plug-in module's code comes from the libraries it links.\n")

function(add_kv_plugin lib)
  cmake_parse_arguments(P "TEST_FIXTURE" "NAME" "FORMATS" ${ARGN})
  if(NOT P_FORMATS)
    set(P_FORMATS VST3 CLAP)
  endif()

  if("VST3" IN_LIST P_FORMATS AND TARGET kit_vst3)
    set(t ${lib}_vst3)
    if(P_TEST_FIXTURE)
      set(bundle "${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.vst3")
    else()
      set(bundle "${KV_OUT_DIR}/vst3/${P_NAME}.vst3")
      set_property(GLOBAL APPEND PROPERTY KV_VST3_BUNDLES "${bundle}")
    endif()
    # The exported entry points are compiled into each module; the rest of the wrapper comes whole from kit_vst3.
    get_target_property(entry kit_vst3 KV_ENTRY_SOURCE)
    add_library(${t} MODULE ${entry})
    kv_warnings(${t})
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_vst3>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/x86_64-linux"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE -Wl,--no-undefined -Wl,--version-script=${KV_CMAKE_DIR}/vst3-exports.map)
    set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${KV_CMAKE_DIR}/vst3-exports.map)
  endif()

  if("CLAP" IN_LIST P_FORMATS AND TARGET kit_clap)
    set(t ${lib}_clap)
    if(P_TEST_FIXTURE)
      set(clap_dir "${CMAKE_CURRENT_BINARY_DIR}")
    else()
      set(clap_dir "${KV_OUT_DIR}/clap")
      set_property(GLOBAL APPEND PROPERTY KV_CLAP_FILES "${clap_dir}/${P_NAME}.clap")
    endif()
    add_library(${t} MODULE ${KV_MODULE_STUB})
    target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kit_clap>" ${lib})
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".clap" OUTPUT_NAME "${P_NAME}"
      LIBRARY_OUTPUT_DIRECTORY "${clap_dir}"
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${t} PRIVATE -Wl,--no-undefined -Wl,--version-script=${KV_CMAKE_DIR}/clap-exports.map)
    set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${KV_CMAKE_DIR}/clap-exports.map)
  endif()

  # The product's screenshot program, when tools/kvshot is part of the build.
  if(COMMAND kv_add_kvshot AND TARGET kvshot_main AND NOT P_TEST_FIXTURE)
    kv_add_kvshot(${lib} NAME "${P_NAME}")
  endif()
endfunction()
